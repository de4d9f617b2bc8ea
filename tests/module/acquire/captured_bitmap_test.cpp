/*
 * Runs OpenCapturedBitmap on bitmap files built byte by byte or taken from a public corpus, and
 * follows them through Continue and Finish. A refused file must give a result code, one message
 * box and a closed file; an accepted one must come back with the pixels that went in. Results are
 * read from moduleData and the host's record, which the rounds of a loop share. Each round
 * therefore starts with clearStartState and ends with Finish, after which the live memory blocks
 * must be back at the fixture's first count.
 */
#include "acquire/captured_bitmap.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "acquire_fixture.h"
#include "bitmap_file_builder.h"

namespace {

using CapturedBitmapTest = AcquireTest;

// A file that cannot be opened gives an empty vector, which callers can test for.
std::vector<uint8_t> readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The last line of the error box: the code in decimal and as 32 bits in hex. A negative code is
// sign-extended, so -108 reads (-108,0xffffff94).
std::string codeLine(int32_t code) {
    char text[32];
    std::snprintf(text, sizeof(text), "(%d,0x%x)", code, uint32_t(code));
    return text;
}

// The headers of a shape whose pixels would be too many to write.
std::vector<uint8_t> headersOf(BitmapShape shape) {
    // The file header still states the full size; only the rows are left out. That is enough for
    // files which must be refused on their header fields alone.
    shape.rowsWritten = 0;
    return buildBitmap(shape);
}

// Used to end a file in the middle of a structure; the sizes passed are counted from the start of
// the file.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

BitmapShape withOffBits(BitmapShape shape, uint32_t offBits) {
    shape.offBits = offBits;
    return shape;
}

// A valid file whose header size field says `size`, its bytes left as they are.
std::vector<uint8_t> withSizeField(uint32_t size) {
    // The size field is the first of the bitmap header, directly behind the 14-byte file header,
    // low byte first. The rest stays a proper 40-byte header, so only the stated size can cause
    // the refusal.
    std::vector<uint8_t> bytes = buildBitmap(BitmapShape{});
    for (int i = 0; i < 4; ++i) bytes[14 + i] = uint8_t(size >> (8 * i));
    return bytes;
}

BitmapShape shape24(int32_t width, int32_t height) {
    BitmapShape s;
    s.width = width;
    s.height = height;
    return s;
}

// With 12 the builder writes the core form, whose width and height have 16 bits and no sign.
BitmapShape core(BitmapShape s) {
    s.headerSize = 12;
    return s;
}

// The entry size depends on the header form, so core has to be applied before this: two entries
// take 8 bytes behind an info header but 6 behind a core one. Only the info form has a field for
// the count.
BitmapShape withTable(BitmapShape s, uint32_t entries) {
    s.clrUsed = entries;
    s.tableBytes = entries * (s.headerSize == 12 ? 3 : 4);
    return s;
}

// Changes one field of a copy, named by a member pointer, so a table row shows just what differs
// from a plain shape. The signed fields need the overload below, since a member pointer does not
// convert between field types.
BitmapShape with(BitmapShape s, uint32_t BitmapShape::*field, uint32_t value) {
    s.*field = value;
    return s;
}

BitmapShape with(BitmapShape s, int32_t BitmapShape::*field, int32_t value) {
    s.*field = value;
    return s;
}

BitmapShape withBits(BitmapShape s, uint16_t bits) {
    s.bitCount = bits;
    return s;
}

const char* const kReadFailed = "The temporary file could not be read.";
const char* const kUnsupportedHeader = "The plugin requires a bitmap header of 12 or 40 bytes.";
const char* const kBadWidth = "The plugin requires an image width from 1 to 32767 pixels.";
const char* const kOverlap = "The temporary files image data overlaps its headers.";
const char* const kBadHeight = "The plugin requires an image height from 1 to 32767 pixels.";

// One file that must be turned down and what the user and the host then see. The code is expected
// both as the pending result and in the last line of the box.
struct Refusal {
    const char* name;
    std::vector<uint8_t> file;  // empty: no file at all
    int16_t code;
    const char* message;
    bool emptyExtra;     // the box's second line is empty rather than the file's name
    bool keepsPalette;   // the colour table was read before the refusal
};

// The cases go through the file in the order of its parts: file header, size field, bitmap header,
// colour table, pixels. Several sizes have a harmless low half, such as width 65537 with 1 or
// height 65539 with 3, so a check made after cutting them to 16 bits would let them through.
std::vector<Refusal> refusals() {
    const std::vector<uint8_t> valid = buildBitmap(shape24(4, 3));
    std::vector<uint8_t> notBm = valid;
    notBm[1] = 'X';
    BitmapShape core24 = shape24(5, 3);
    core24.headerSize = 12;
    // Its table covers bytes 54 to 61 and the pixels start at 62, so an offset of 58 points into
    // the table.
    const BitmapShape twoColours = withTable(shape24(4, 3), 2);
    // The cuts stop one byte short of what is being read: 13 of the file header's 14 bytes, 17 of
    // the 18 up to the end of the size field, 53 of 54 for the info header, 25 of 26 for the core
    // header and 61 of 62 for the table. The row case does the same with three rows of 12 bytes.
    return {
        {"no file", {}, resultTempNotOpened, "The temporary file could not be opened for reading.", false, false},
        {"13 bytes", cut(valid, 13), resultNotDib, "The temporary file was not a DIB (BMP) format.", false, false},
        {"not BM", notBm, resultNotDib, "The temporary file was not a DIB (BMP) format.", false, false},
        {"14 bytes", cut(valid, 14), resultInfoSizeUnread, kReadFailed, false, false},
        {"17 bytes", cut(valid, 17), resultInfoSizeUnread, kReadFailed, false, false},
        {"info header cut", cut(valid, 14 + 4 + 35), resultInfoUnread, kReadFailed, false, false},
        {"core header cut", cut(buildBitmap(core24), 14 + 11), resultInfoUnread, kReadFailed, false, false},
        {"8 bits", buildBitmap(withTable(withBits(shape24(4, 3), 8), 4)), resultNot24Bit,
         "The plugin requires a 24 bit image.", true, false},
        {"1 bit, core", buildBitmap(withBits(core24, 1)), resultNot24Bit, "The plugin requires a 24 bit image.", true,
         false},
        {"table cut", cut(buildBitmap(twoColours), 14 + 40 + 7), resultPaletteUnread,
         "The temporary files palette could not be read.", false, true},
        {"header of 124 bytes", buildBitmap(with(shape24(4, 3), &BitmapShape::headerSize, 124)),
         resultBitmapUnsupported, kUnsupportedHeader, false, false},
        {"header of 64 bytes", buildBitmap(with(shape24(4, 3), &BitmapShape::headerSize, 64)),
         resultBitmapUnsupported, kUnsupportedHeader, false, false},
        {"header of 4 bytes", withSizeField(4), resultBitmapUnsupported, kUnsupportedHeader, false, false},
        {"header of 41 bytes", withSizeField(41), resultBitmapUnsupported, kUnsupportedHeader, false, false},
        {"header of 16 bytes", buildBitmap(with(shape24(4, 3), &BitmapShape::headerSize, 16)),
         resultBitmapUnsupported, kUnsupportedHeader, false, false},
        {"header of 0 bytes", withSizeField(0),
         resultBitmapUnsupported, kUnsupportedHeader, false, false},
        {"header of 2^32 - 1 bytes", withSizeField(0xFFFFFFFF),
         resultBitmapUnsupported, kUnsupportedHeader, false, false},
        {"run-length coded", buildBitmap(with(shape24(4, 3), &BitmapShape::compression, 1)),
         resultBitmapUnsupported, "The plugin requires an uncompressed bitmap.", false, false},
        {"bit fields", buildBitmap(with(shape24(4, 3), &BitmapShape::compression, 3)), resultBitmapUnsupported,
         "The plugin requires an uncompressed bitmap.", false, false},
        {"JPEG", buildBitmap(with(shape24(4, 3), &BitmapShape::compression, 4)), resultBitmapUnsupported,
         "The plugin requires an uncompressed bitmap.", false, false},
        {"width 0", buildBitmap(shape24(0, 3)), resultBitmapUnsupported, kBadWidth, false, false},
        {"width -4", buildBitmap(shape24(-4, 3)), resultBitmapUnsupported, kBadWidth, false, false},
        {"width 32768", headersOf(shape24(32768, 1)), resultBitmapUnsupported, kBadWidth, false, false},
        {"width 65537 (low half 1)", headersOf(shape24(65537, 1)), resultBitmapUnsupported, kBadWidth,
         false, false},
        {"core width 32768", headersOf(with(shape24(32768, 1), &BitmapShape::headerSize, 12)),
         resultBitmapUnsupported, kBadWidth, false, false},
        {"height 0", buildBitmap(shape24(9, 0)), resultBitmapUnsupported, kBadHeight, false, false},
        {"core height 0", buildBitmap(core(shape24(9, 0))), resultBitmapUnsupported, kBadHeight, false, false},
        {"height 65536 (low half 0)", headersOf(shape24(4, 65536)), resultBitmapUnsupported, kBadHeight, false,
         false},
        {"height 32768", headersOf(shape24(4, 32768)), resultBitmapUnsupported, kBadHeight, false, false},
        {"height -32768", headersOf(shape24(4, -32768)), resultBitmapUnsupported, kBadHeight, false,
         false},
        {"height 65539 (low half 3)", headersOf(shape24(4, 65539)), resultBitmapUnsupported, kBadHeight,
         false, false},
        {"core height 40000", headersOf(with(shape24(4, 40000), &BitmapShape::headerSize, 12)),
         resultBitmapUnsupported, kBadHeight, false, false},
        {"16384 colours", buildBitmap(with(shape24(4, 3), &BitmapShape::clrUsed, 16384)), resultBitmapUnsupported,
         "The temporary files palette is too large.", false, false},
        {"65536 colours (low half 0)", buildBitmap(with(shape24(4, 3), &BitmapShape::clrUsed, 65536)),
         resultBitmapUnsupported, "The temporary files palette is too large.", false, false},
        // Behind the table is where the rows must then be, all of them.
        {"bfOffBits 0, a row short", buildBitmap(with(withOffBits(shape24(4, 3), 0), &BitmapShape::rowsWritten, 2)),
         resultBitmapUnsupported, kOverlap, false, false},
        {"bfOffBits inside the table, a byte short behind it", cut(buildBitmap(withOffBits(twoColours, 58)),
         14 + 40 + 8 + 3 * 12 - 1), resultBitmapUnsupported, kOverlap, false, true},
        {"pixels past 2 GiB", buildBitmap(withOffBits(shape24(4, 3), 0x80000000)), resultBitmapUnsupported,
         "The temporary files image data could not be reached.", false, false},
    };
}

// Every refusal is shown with its code and the file's name, leaves no file open
// and nothing recorded but (once read) the colour table, which Finish frees.
TEST_F(CapturedBitmapTest, RefusesWithItsCodeAndMessageAndClosesTheFile) {
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.name);
        clearStartState();
        win16::testing::clearMessageBoxes();
        // Without this write there is no BMP at all, because Finish removed the one of the round
        // before.
        if (!r.file.empty()) writeCaptured(r.file);

        OpenCapturedBitmap();

        EXPECT_EQ(moduleData.pendingResult, r.code);
        const auto boxes = win16::testing::messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string extra = r.emptyExtra ? "" : bmpPath.string();
        EXPECT_EQ(boxes[0].text, std::string(r.message) + "\n" + extra + "\n" + codeLine(r.code));
        EXPECT_EQ(boxes[0].caption, "Vorrel QM5 Capture Error");
        EXPECT_EQ(win16::testing::openFiles(), filesBefore) << "the refused file is still open";
        const PersistentBlock& state = moduleData.persistent;
        EXPECT_EQ(state.fileHandle, 0u);
        EXPECT_TRUE(state.rowBuffer.isNull());
        // A table that was cut short counts as kept too: its block is recorded by then and stays
        // for Finish to free.
        EXPECT_EQ(state.paletteBuffer.isNull(), !r.keepsPalette);
        EXPECT_EQ(state.rowsDelivered, 0);
        // The host must not learn a size for an image it will not get.
        EXPECT_EQ(record->imageSize.v, 0);
        EXPECT_EQ(record->imageSize.h, 0);
        EXPECT_TRUE(record->data.isNull());
        // The name has to survive the refusal, since Finish finds the files to delete by it.
        EXPECT_STREQ(state.tempFileName, bmpPath.string().c_str());

        Finish();
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
        EXPECT_FALSE(fileExists(bmpPath));
        EXPECT_FALSE(fileExists(tmpPath));
    }
}

// The colour table's block is the first allocation; its failure is shown
// although its code is negative. The row buffer's is not shown.
TEST_F(CapturedBitmapTest, MissingMemoryForTheTableIsShownForTheRowIsNot) {
    writeCaptured(buildBitmap(withTable(shape24(4, 3), 2)));
    // Makes the first global allocation fail, which for this file with two colours is the table's.
    win16::testing::armFault(win16::testing::FaultPoint::GlobalAlloc, 1);
    OpenCapturedBitmap();
    EXPECT_EQ(moduleData.pendingResult, resultNoMemory);
    auto boxes = win16::testing::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The memory for the palette could not be obtained.\n" + bmpPath.string() + "\n(-108,0xffffff94)");
    EXPECT_TRUE(moduleData.persistent.paletteBuffer.isNull());
    // At this point the file is closed again and nothing is held, unlike in the row buffer cases
    // below, where the open file is left to Finish.
    EXPECT_EQ(moduleData.persistent.fileHandle, 0u);
    EXPECT_EQ(win16::testing::openFiles(), filesBefore);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);

    struct RowCase {
        const char* name;
        BitmapShape shape;
        int failingAlloc;
    };
    // The row buffer is the first allocation when there is no table and the second when there is
    // one, so the fault is armed for a different call in each case.
    const RowCase rowCases[] = {
        {"no table", shape24(768, 2), 1},
        {"after a table", withTable(shape24(768, 2), 2), 2},
    };
    for (const RowCase& c : rowCases) {
        SCOPED_TRACE(c.name);
        win16::testing::resetFaults();
        win16::testing::clearMessageBoxes();
        clearStartState();
        writeCaptured(buildBitmap(c.shape));
        win16::testing::armFault(win16::testing::FaultPoint::GlobalAlloc, c.failingAlloc);

        OpenCapturedBitmap();

        EXPECT_EQ(moduleData.pendingResult, resultNoMemory);
        // The code alone goes back to the host here, with no box from the plugin.
        EXPECT_TRUE(win16::testing::messageBoxes().empty());
        EXPECT_TRUE(moduleData.persistent.rowBuffer.isNull());
        EXPECT_NE(LOWORD(moduleData.persistent.fileHandle), 0) << "the file is recorded for Finish";
        EXPECT_EQ(win16::testing::openFiles(), filesBefore + 1);
        // The image size is already recorded when the row buffer is requested, so it stays set
        // although no row will follow.
        EXPECT_EQ(record->imageSize.h, 768);
        EXPECT_EQ(record->imageSize.v, 2);
        EXPECT_TRUE(record->data.isNull());

        Finish();
        EXPECT_EQ(win16::testing::openFiles(), filesBefore);
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
    }
}

// A file that must be accepted, with the bytes one of its rows takes in the file, padding
// included.
struct Acceptance {
    const char* name;
    BitmapShape shape;
    LONG stride;
};

// A stride is three bytes a pixel rounded up to a multiple of 4: width 5 gives 15, so 16, and
// width 641 gives 1923, so 1924. Width 21846 gives 65540, more than 16 bits hold. An offset that
// points into the headers or the table is not used; the rows are then taken from directly behind
// them.
const Acceptance acceptances[] = {
    {"core header: pixels from byte 26", core(shape24(5, 3)), 16},
    {"info header: pixels from byte 54", shape24(5, 3), 16},
    {"two colours: pixels from byte 62", withTable(shape24(5, 3), 2), 16},
    {"width 640", shape24(640, 2), 1920},
    {"width 641", shape24(641, 2), 1924},
    {"width 1", shape24(1, 4), 4},
    {"width 2", shape24(2, 1), 8},
    {"width 3", shape24(3, 1), 12},
    {"width 4", shape24(4, 1), 12},
    {"width 5, core", core(shape24(5, 2)), 16},
    {"768 x 576", shape24(768, 576), 2304},
    {"a gap before the pixels", with(shape24(7, 3), &BitmapShape::gapBytes, 10), 24},
    {"a gap after the table", with(withTable(shape24(7, 3), 3), &BitmapShape::gapBytes, 6), 24},
    {"bfOffBits 0: pixels behind the header", withOffBits(shape24(5, 3), 0), 16},
    {"bfOffBits inside the header", withOffBits(shape24(5, 3), 53), 16},
    {"bfOffBits inside the table", withOffBits(withTable(shape24(5, 3), 2), 58), 16},
    {"bfOffBits 0, core header", withOffBits(core(shape24(5, 3)), 0), 16},
    {"top-down", shape24(6, -5), 20},
    {"top-down, bfOffBits 0", withOffBits(shape24(6, -5), 0), 20},
    {"wider than a 16-bit row", shape24(21846, 2), 65540},
    {"width 32767", shape24(32767, 1), 98304},
    {"height 32767", shape24(1, 32767), 4},
    {"height -32767", shape24(1, -32767), 4},
};

// Accepted files tell the host their size and deliver every row the right way
// up, whatever their header form, table, gap, width or row order.
TEST_F(CapturedBitmapTest, AcceptedFilesAreDeliveredPixelForPixel) {
    for (const Acceptance& a : acceptances) {
        SCOPED_TRACE(a.name);
        clearStartState();
        writeCaptured(buildBitmap(a.shape));
        // The sign of the height only tells the row order. The heights here stay within 32767
        // either way, so the count fits in 16 bits.
        const int16_t rows = int16_t(a.shape.height < 0 ? -a.shape.height : a.shape.height);

        OpenCapturedBitmap();

        ASSERT_EQ(moduleData.pendingResult, resultSuccess);
        EXPECT_TRUE(win16::testing::messageBoxes().empty());
        const PersistentBlock& state = moduleData.persistent;
        EXPECT_EQ(record->imageSize.v, rows);
        EXPECT_EQ(record->imageSize.h, a.shape.width);
        EXPECT_EQ(record->rowBytes, a.stride);
        // A negative stride marks a top-down file, while the host's rowBytes stays positive in
        // both cases.
        EXPECT_EQ(state.fileRowStride, a.shape.height < 0 ? -a.stride : a.stride);
        EXPECT_EQ(state.rowsDelivered, 0);
        // Opening delivers nothing yet; the first row comes with the first Continue.
        EXPECT_TRUE(record->data.isNull());
        ASSERT_FALSE(state.rowBuffer.isNull());
        // The block may be larger than asked for, so only a lower bound is checked.
        EXPECT_GE(GlobalSize(LOWORD(GlobalHandle(SELECTOROF(state.rowBuffer)))), DWORD(a.stride));
        EXPECT_EQ(state.paletteBuffer.isNull(), a.shape.tableBytes == 0);
        EXPECT_NE(LOWORD(state.fileHandle), 0);
        EXPECT_EQ(win16::testing::openFiles(), filesBefore + 1);

        // Calls Continue until it answers with no data, which ends the image.
        const Delivery d = deliverAll();
        EXPECT_EQ(d.result, resultSuccess);
        EXPECT_TRUE(d.ended);
        // Checked before the loop, which indexes the order by row.
        ASSERT_EQ(d.order.size(), size_t(rows));
        for (int16_t y = 0; y < rows; ++y) {
            EXPECT_EQ(d.rows[y], imageRow(a.shape, y)) << "image row " << y;
            // The file's rows come in order: bottom first, or top first if top-down.
            EXPECT_EQ(d.order[y], a.shape.height < 0 ? y : rows - 1 - y);
        }
        EXPECT_TRUE(win16::testing::messageBoxes().empty());

        Finish();
        EXPECT_EQ(win16::testing::openFiles(), filesBefore);
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
    }
}

// ---- the public corpus

const std::filesystem::path corpus = std::filesystem::path(QM5_TEST_DATA_DIR) / "bmp";
// These are the corpus files with 24-bit uncompressed pixels and a header the plugin takes. They
// show the same picture and differ in the colour table, which must not change the result.
const char* const acceptedCorpus[] = {"g/rgb24.bmp", "g/rgb24pal.bmp", "q/rgb24largepal.bmp"};

// The rows of a bottom-up 24-bit file read straight from its bytes by the file
// header's bfOffBits, top row first.
std::vector<std::vector<uint8_t>> decodeRows(const std::vector<uint8_t>& file) {
    // Puts four bytes together, lowest first. Offsets 18 and 22 used below are the width and
    // height of an info header that starts at byte 14.
    auto at32 = [&](size_t o) { return uint32_t(file[o] | file[o + 1] << 8 | file[o + 2] << 16 | file[o + 3] << 24); };
    const uint32_t offBits = at32(10);
    const uint32_t width = at32(18);
    const uint32_t height = at32(22);
    // For the corpus width of 127 this is 381 rounded up to 384.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    std::vector<std::vector<uint8_t>> rows(height);
    for (uint32_t i = 0; i < height; ++i) {
        const auto begin = file.begin() + offBits + i * stride;
        // The first row in the file is the lowest of the picture, so it goes to the end of the
        // list.
        rows[height - 1 - i].assign(begin, begin + stride);
    }
    return rows;
}

// The expected rows come from a separate small decoder rather than the bitmap builder, so a
// mistake shared by the builder and its formula cannot hide here.
TEST_F(CapturedBitmapTest, CorpusFilesThatHoldThePictureAreDeliveredAlike) {
    std::vector<std::vector<std::vector<uint8_t>>> delivered;
    for (const char* name : acceptedCorpus) {
        SCOPED_TRACE(name);
        clearStartState();
        const std::vector<uint8_t> bytes = readWhole(corpus / name);
        // Stops at once when the corpus file is absent, instead of reporting a confusing refusal.
        ASSERT_FALSE(bytes.empty());
        writeCaptured(bytes);

        OpenCapturedBitmap();
        ASSERT_EQ(moduleData.pendingResult, resultSuccess);
        EXPECT_EQ(record->imageSize.h, 127);
        EXPECT_EQ(record->imageSize.v, 64);

        const Delivery d = deliverAll();
        EXPECT_TRUE(d.ended);
        EXPECT_EQ(d.rows, decodeRows(bytes));
        delivered.push_back(d.rows);
        Finish();
        EXPECT_EQ(win16::testing::openFiles(), filesBefore);
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
    }
    ASSERT_EQ(delivered.size(), 3u);
    // The rows are compared whole, so the padding bytes have to agree as well.
    EXPECT_EQ(delivered[0], delivered[1]);
    EXPECT_EQ(delivered[0], delivered[2]);
    EXPECT_TRUE(win16::testing::messageBoxes().empty());
}

// Walks the corpus folders, skips the accepted names and expects a refusal for every other BMP
// file. The codes are mostly checked only for being one of the clear ones; a few files have theirs
// fixed by name.
TEST_F(CapturedBitmapTest, EveryOtherCorpusFileIsRefusedClearly) {
    const std::set<std::string> accepted(std::begin(acceptedCorpus), std::end(acceptedCorpus));
    // Files whose refusal says why in particular: later header forms, compression
    // and a size beyond the host's.
    const std::pair<const char*, int16_t> known[] = {
        {"q/rgb24lprof.bmp", resultBitmapUnsupported}, {"q/rgb24rle24.bmp", resultBitmapUnsupported},
        {"q/rgb24jpeg.bmp", resultBitmapUnsupported},  {"q/rgb24png.bmp", resultBitmapUnsupported},
        {"b/reallybig.bmp", resultBitmapUnsupported},  {"g/pal8.bmp", resultNot24Bit},
        {"b/shortfile.bmp", resultNot24Bit},           {"g/rgb32.bmp", resultNot24Bit},
    };
    // Codes for a file that could not be opened or for missing memory are left out: they would
    // speak of the test's surroundings and not of the bitmap.
    const std::set<int16_t> clearCodes = {resultNot24Bit,     resultNotDib,        resultInfoSizeUnread,
                                          resultInfoUnread,   resultPaletteUnread, resultBitmapUnsupported};
    int refused = 0;
    for (const char* folderName : {"g", "q", "b"}) {
        for (const auto& entry : std::filesystem::directory_iterator(corpus / folderName)) {
            const std::string name = std::string(folderName) + "/" + entry.path().filename().string();
            // Names carry their folder, as in the accepted list, so files of the same name in two
            // folders stay apart.
            if (entry.path().extension() != ".bmp" || accepted.count(name)) continue;
            SCOPED_TRACE(name);
            clearStartState();
            win16::testing::clearMessageBoxes();
            writeCaptured(readWhole(entry.path()));

            OpenCapturedBitmap();

            EXPECT_TRUE(clearCodes.count(moduleData.pendingResult)) << "result " << moduleData.pendingResult;
            EXPECT_EQ(win16::testing::messageBoxes().size(), 1u);
            for (const auto& [knownName, code] : known) {
                if (name == knownName) {
                    EXPECT_EQ(moduleData.pendingResult, code);
                }
            }
            EXPECT_EQ(moduleData.persistent.fileHandle, 0u);
            EXPECT_EQ(win16::testing::openFiles(), filesBefore);
            // Some refusals come after the colour table was read, so Finish is needed before the
            // blocks are counted.
            Finish();
            EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
            ++refused;
        }
    }
    // Guards against a loop that passes because it found few files or none.
    EXPECT_GT(refused, 80) << "the corpus copy is incomplete";
}

}  // namespace
