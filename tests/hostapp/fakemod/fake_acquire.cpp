// A scripted acquisition module: it answers Prepare, Start, Continue and Finish
// from a script, like a real module but with any layout of the rows the tests
// choose, and keeps a journal of what the host did.
#include <cstring>

#include "fake_script.h"
#include "qm5/plugin_interface.h"
#include "win16/windows.h"

namespace {

// Top and left are inclusive, bottom and right exclusive, but loPlane and hiPlane are both
// inclusive: planes 0 to 2 mean three samples per pixel.
struct Piece {
    int16_t top, left, bottom, right;
    uint16_t loPlane, hiPlane;
};

// This state outlives each entry call. FAKESCRIPT sets the script and clears the journal, Start
// rebuilds the piece list and its counters, and a block of 0 means none is held.
FakeScript script;
FakeJournal journal;
Piece pieces[512];
int pieceCount;
int nextPiece;
int continueCalls;
HGLOBAL block;

void note(int16_t selector) {
    size_t used = std::strlen(journal.selectors);
    // Relies on the zeroed journal for the terminator. The last byte is never written, so after 63
    // selectors further ones are dropped and the text stays terminated.
    if (used + 1 < sizeof journal.selectors) journal.selectors[used] = char('0' + selector);
}

// Width 5 gives 15 bytes of samples, rounded up to 16; a nonzero rowBytes in the script wins,
// whatever the width.
int32_t rowBytesOf() { return script.rowBytes ? script.rowBytes : (int32_t(script.width) * 3 + 3) & ~3; }

void describe(AcquireRecord& r) {
    r.imageMode = script.imageMode;
    r.depth = script.depth;
    r.planes = script.planes;
    r.colBytes = script.colBytes;
    r.rowBytes = rowBytesOf();
    r.planeBytes = script.planeBytes;
    std::memcpy(r.planeMap, script.planeMap, sizeof r.planeMap);
}

void cutIntoPieces() {
    pieceCount = 0;
    // Rounds up, so a short band holds the leftover rows: height 4 with 3 rows per call gives two
    // bands, rows 0 to 2 and row 3. Bottom-up order delivers row 3 first.
    int bands = (script.height + script.rowsPerCall - 1) / script.rowsPerCall;
    for (int b = 0; b < bands; ++b) {
        int band = script.topDown ? b : bands - 1 - b;
        int16_t top = int16_t(band * script.rowsPerCall);
        int16_t bottom = int16_t(top + script.rowsPerCall > script.height ? script.height : top + script.rowsPerCall);
        int16_t half = int16_t(script.width / 2);
        Piece columns[2] = {{top, 0, bottom, half, 0, 2}, {top, half, bottom, script.width, 0, 2}};
        int columnCount = 2;
        // A one-pixel width has an empty left half, so it stays one full-width piece even when a
        // split is asked for.
        if (!script.splitColumns || half == 0) {
            columns[0].right = script.width;
            columnCount = 1;
        }
        // Both loops check the count before storing, which keeps it within the 512 entries; a
        // longer list is cut off at 510.
        for (int c = 0; c < columnCount && pieceCount < 510; ++c) {
            if (!script.onePlanePerCall) {
                pieces[pieceCount++] = columns[c];
                continue;
            }
            for (uint16_t p = 0; p < 3 && pieceCount < 510; ++p) {
                Piece one = columns[c];
                one.loPlane = one.hiPlane = p;
                pieces[pieceCount++] = one;
            }
        }
    }
    if (script.skipLastPiece && pieceCount > 0) --pieceCount;
}

// Offset of the last sample of a full-width piece of rowsPerCall rows, plus one. With the default
// script that is 0 + 4 * 3 + 2 * 1 + 1 = 15, as the last row needs no padding. Half-width and
// short pieces are sized as full ones.
int32_t bytesNeeded() {
    int32_t rows = script.rowsPerCall;
    int32_t samples = script.onePlanePerCall ? 1 : 3;
    return (rows - 1) * rowBytesOf() + (script.width - 1) * script.colBytes + (samples - 1) * script.planeBytes + 1;
}

void fill(const Piece& piece, BYTE* data) {
    for (int y = piece.top; y < piece.bottom; ++y)
        for (int x = piece.left; x < piece.right; ++x)
            for (int p = piece.loPlane; p <= piece.hiPlane; ++p) {
                // Offsets count from the piece's own corner and first plane, while the sample
                // comes from the absolute position in the image. With planeMap {2, 1, 0} the byte
                // at offset 0 is blue, so pixels lie as blue, green, red.
                size_t at = size_t(y - piece.top) * size_t(rowBytesOf()) + size_t(x - piece.left) * script.colBytes +
                            size_t(p - piece.loPlane) * size_t(script.planeBytes);
                data[at] = fakeSample(x, y, script.planeMap[p]);
            }
}

void prepare(AcquireRecord& r, int16_t& result) {
    result = script.prepareResult;
    // A scripted failure leaves the record untouched.
    if (result) return;
    // Only ever lowers the host's limit; a smaller one stands.
    if (r.maxData > 1000000) r.maxData = 1000000;
    describe(r);
}

void start(AcquireRecord& r, int16_t& result) {
    // Reset before the scripted failure is answered, so a refused Start also leaves no position or
    // data pointer from an earlier run.
    continueCalls = 0;
    nextPiece = 0;
    r.data = nullptr;
    result = script.startResult;
    if (result) return;
    r.imageSize.v = script.height;
    r.imageSize.h = script.width;
    describe(r);
    cutIntoPieces();
    DWORD size = script.blockBytes ? DWORD(script.blockBytes) : DWORD(script.dataOffset + bytesNeeded());
    block = GlobalAlloc(GMEM_MOVEABLE, size);
    // This lock is held until Finish, so the short lock and unlock in each Continue never drops
    // the count to zero and the delivered pointer stays good between calls.
    if (block) GlobalLock(block);
}

void continueRows(AcquireRecord& r, int16_t& result) {
    ++continueCalls;
    journal.progressCalls++;
    // Reports the pieces delivered before this call, so the first call reports 0 and the call that
    // ends the image reports the full count.
    r.progressProc(nextPiece, pieceCount);
    // Only the low byte of the answer counts as the abort flag. It is asked before the scripted
    // failure and before any data is prepared.
    if (LOBYTE(r.abortProc())) {
        result = 1;
        return;
    }
    // Calls count from 1, so the default of 0 never matches.
    if (continueCalls == script.continueFailCall) {
        result = script.continueFailResult;
        return;
    }
    // A null data pointer with a zero result tells the host the image is complete. neverEnd needs
    // at least one piece, since there must be a last one to repeat.
    if (nextPiece >= pieceCount && !(script.neverEnd && pieceCount > 0)) {
        r.data = nullptr;
        return;
    }
    const Piece& piece = pieces[nextPiece < pieceCount ? nextPiece++ : pieceCount - 1];
    FarPtr<BYTE> base = far_cast<BYTE>(GlobalLock(block));
    GlobalUnlock(block);
    DWORD size = GlobalSize(block);
    BYTE* bytes = base.get() ? static_cast<BYTE*>(Win16ResolveFarPointer(base.value(), 0, size)) : nullptr;
    // Wipes the previous delivery, so bytes outside this piece read as 0xEE and not as plausible
    // old samples.
    std::memset(bytes, 0xEE, size);
    DWORD need = DWORD(script.dataOffset) + DWORD(bytesNeeded());
    // With a blockBytes too small for the layout nothing is drawn, but the piece is still
    // announced below, leaving the host to notice the short block.
    if (need <= size) fill(piece, bytes + script.dataOffset);
    r.data = FarPtr<BYTE>::make(base.selector(), script.dataOffset);
    if (script.dataNowhere) r.data = FarPtr<BYTE>::make(0x7FF7, 0);
    r.theRect = {piece.top, piece.left, piece.bottom, piece.right};
    // Spoils the rectangle after the rows are drawn, and only on the first call.
    if (script.badRect && continueCalls == 1) r.theRect.top = -1;
    r.loPlane = piece.loPlane;
    r.hiPlane = piece.hiPlane;
    describe(r);
}

void finish(AcquireRecord& r) {
    journal.finishCalls++;
    // Undoes the lock from Start before freeing. Zeroing the handle makes a second Finish count in
    // the journal without freeing twice.
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
        block = 0;
        r.data = nullptr;
    }
}

}  // namespace

extern "C" {

BOOL LibMain(HINSTANCE, WORD, WORD, LPSTR) { return TRUE; }

int16_t WEP(int16_t) { return 1; }

void FAKESCRIPT(const FakeScript* given) {
    script = *given;
    // Clears the journal but not the block: one left over from an earlier run still shows in
    // blocksHeld.
    std::memset(&journal, 0, sizeof journal);
}

void FAKEJOURNAL(FakeJournal* out) {
    // Worked out when read, so it tells what is held now and not what was held at the last
    // selector.
    journal.blocksHeld = block ? 1 : 0;
    *out = journal;
}

void ENTRYPOINT1(int16_t selector, FarPtr<void> parameterBlock, FarPtr<LONG> dataSlot, FarPtr<int16_t> result) {
    note(selector);
    AcquireRecord& record = *far_cast<AcquireRecord>(parameterBlock);
    // Finish has no result of its own and so answers 0. An unknown selector is journalled too,
    // then answered with -30000.
    int16_t answer = 0;
    switch (selector) {
    case acquireSelectorPrepare: prepare(record, answer); break;
    case acquireSelectorStart: start(record, answer); break;
    case acquireSelectorContinue: continueRows(record, answer); break;
    case acquireSelectorFinish: finish(record); break;
    default: answer = -30000; break;
    }
    *result = answer;
}
}
