// Each block of the 16-bit version resource, little-endian:
//
//   WORD total length (this header, key, value and children, padding included)
//   WORD value length in bytes
//   key, zero-terminated, padded with zeros to a 4-byte boundary
//   value, padded with zeros to a 4-byte boundary
//   the children, one after another
//
// Counting the padding makes every length a multiple of 4, so a reader may
// step to the next sibling by the length alone or by the length rounded up.
#include "version_info.h"

namespace rc {
namespace {

// Low byte first, into bytes that must already exist. Bits above the low 16 are dropped, so encode
// checks both lengths before calling this.
void putWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Aligns to the start of the whole buffer, not of the block. The two agree because the root starts
// at offset 0 and each block ends padded.
void pad(std::vector<uint8_t>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

// Appends the block depth first. Key "A" with value 01 02 gives 0C 00 02 00, 41 00 00 00, 01 02 00
// 00: length 12, value length 2. On false, out keeps a partial block that the caller must discard.
bool encode(const VersionBlock& block, std::vector<uint8_t>& out) {
    size_t start = out.size();
    // Holds the header's place; the length is known only once the children are written.
    out.resize(start + 4);
    out.insert(out.end(), block.key.begin(), block.key.end());
    out.push_back(0);
    pad(out);
    out.insert(out.end(), block.value.begin(), block.value.end());
    pad(out);
    for (const VersionBlock& child : block.children)
        if (!encode(child, out)) return false;
    size_t length = out.size() - start;
    // The length includes all descendants, so the root's own limit bounds the whole tree. Being a
    // multiple of 4, it can reach 65532 at most.
    if (length > 0xFFFF || block.value.size() > 0xFFFF) return false;
    putWord(out, start, static_cast<uint32_t>(length));
    putWord(out, start + 2, static_cast<uint32_t>(block.value.size()));
    return true;
}

// FILEVERSION 1,2,3,4: two words to a DWORD, the first in the high word.
void versionNumbers(TokenCursor& in, uint32_t& ms, uint32_t& ls) {
    // Parts left out stay 0: "1,2" gives ms 0x00010002 and ls 0.
    uint16_t part[4] = {0, 0, 0, 0};
    part[0] = in.word("version number");
    // The count is tested before the comma, so a comma after the fourth number stays unread for
    // the caller.
    for (int i = 1; i < 4 && in.acceptPunct(','); ++i) part[i] = in.word("version number");
    // Widened before the shift, since a part of 0x8000 or more would overflow a signed int.
    ms = static_cast<uint32_t>(part[0]) << 16 | part[1];
    ls = static_cast<uint32_t>(part[2]) << 16 | part[3];
}

std::string key(TokenCursor& in) {
    // Taken before the string is read, so that the error points at the key itself.
    const Token& at = in.peek();
    std::string text = in.expectString("key");
    // The key is stored zero-terminated, so a zero inside would end it early for a reader.
    if (text.find('\0') != std::string::npos) in.fail(at, "a key holds a zero byte");
    return text;
}

// Reads BEGIN to END, calling itself for each nested BLOCK; blocks keep their source order,
// duplicates included.
std::vector<VersionBlock> children(TokenCursor& in) {
    std::vector<VersionBlock> blocks;
    in.expectBegin("the block");
    while (!in.acceptEnd()) {
        const Token& statement = in.next();
        VersionBlock block;
        if (TokenCursor::isKeyword(statement, "BLOCK")) {
            // Lives to the end of this branch and so spans the recursive call below.
            TokenCursor::Nesting level(in, statement, "version blocks");
            block.key = key(in);
            block.children = children(in);
        } else if (TokenCursor::isKeyword(statement, "VALUE")) {
            // Items after the commas run together in one value; with no comma the value stays
            // empty.
            block.key = key(in);
            while (in.acceptPunct(',')) in.dataItem(block.value);
        } else if (statement.kind == TokenKind::End) {
            in.fail(statement, "missing END of a version block");
        } else {
            in.fail(statement, "expected BLOCK or VALUE but found " + TokenCursor::describe(statement));
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

}  // namespace

VersionBlock versionRoot(const FixedVersionInfo& fixed) {
    VersionBlock root{"VS_VERSION_INFO", {}, {}};
    // The order here is the byte layout: 13 fields of 4 bytes make 52. Each goes low byte first,
    // so the signature starts BD 04 EF FE.
    for (uint32_t field : {kFixedInfoSignature, kFixedInfoVersion, fixed.fileVersionMS,
                           fixed.fileVersionLS, fixed.productVersionMS, fixed.productVersionLS,
                           fixed.flagsMask, fixed.flags, fixed.os, fixed.type, fixed.subtype,
                           fixed.dateMS, fixed.dateLS})
        for (int i = 0; i < 4; ++i) root.value.push_back(static_cast<uint8_t>(field >> (8 * i)));
    return root;
}

// The fixed statements may come in any order; a repeated one overwrites the earlier, and an absent
// one leaves 0.
VersionBlock parseVersionInfo(TokenCursor& in) {
    FixedVersionInfo fixed;
    // Only peeks, because children expects to read the BEGIN itself.
    while (!in.peekBegin()) {
        const Token& statement = in.next();
        if (TokenCursor::isKeyword(statement, "FILEVERSION"))
            versionNumbers(in, fixed.fileVersionMS, fixed.fileVersionLS);
        else if (TokenCursor::isKeyword(statement, "PRODUCTVERSION"))
            versionNumbers(in, fixed.productVersionMS, fixed.productVersionLS);
        else if (TokenCursor::isKeyword(statement, "FILEFLAGSMASK"))
            fixed.flagsMask = in.number();
        else if (TokenCursor::isKeyword(statement, "FILEFLAGS"))
            fixed.flags = in.number();
        else if (TokenCursor::isKeyword(statement, "FILEOS"))
            fixed.os = in.number();
        else if (TokenCursor::isKeyword(statement, "FILETYPE"))
            fixed.type = in.number();
        else if (TokenCursor::isKeyword(statement, "FILESUBTYPE"))
            fixed.subtype = in.number();
        else if (statement.kind == TokenKind::End)
            in.fail(statement, "missing BEGIN of the version blocks");
        else
            in.fail(statement, "unexpected " + TokenCursor::describe(statement) + " in VERSIONINFO");
    }
    VersionBlock root = versionRoot(fixed);
    root.children = children(in);
    return root;
}

std::optional<std::vector<uint8_t>> encodeVersionBlock(const VersionBlock& block) {
    // Must start empty, as padding counts from the buffer's start.
    std::vector<uint8_t> out;
    if (!encode(block, out)) return std::nullopt;
    return out;
}

}  // namespace rc
