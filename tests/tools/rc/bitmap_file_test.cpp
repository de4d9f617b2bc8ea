/*
 * Checks how a bitmap file becomes resource data: the 14-byte file header is dropped, and the
 * pixel bits end up directly behind the colour table. twoByTwo builds a small valid file, which
 * the tests pass on whole, with a gap, or spoiled in one respect. The conversion is called
 * directly, with its error text in an out parameter, and through a resource script, which adds the
 * script's name and line to the error.
 */
#include "bitmap_file.h"

#include <gtest/gtest.h>

#include "memory_files.h"
#include "rc_parser.h"

namespace {

// Overwrites four bytes in place, lowest byte first as bitmap headers store them, so the string
// must already reach at + 4.
void putLong(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}

// A 2 x 2 bitmap, 1 bit per pixel, two colours; `gap` bytes between the
// colour table and the bits.
std::string twoByTwo(size_t gap = 0) {
    std::string file(14 + 40 + 8, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // The offset of the bits counts from the start of the file: 14 + 40 + 8 = 62, or 68 with a gap
    // of 6. file.size() gives this only while the gap and the bits are not yet appended.
    putLong(file, 10, static_cast<uint32_t>(file.size() + gap));
    putLong(file, 14, 40);
    putLong(file, 18, 2);
    putLong(file, 22, 2);
    file[26] = 1;                                      // planes
    file[28] = 1;                                      // bits per pixel
    putLong(file, 58, 0x00FFFFFF);                     // white at index 1
    file += std::string(gap, '\x77');
    file += bytes({0x40, 0, 0, 0, 0x80, 0, 0, 0});     // two rows of 4 bytes
    return file;
}

TEST(BitmapFile, ResourceIsTheFileWithoutItsFileHeader) {
    std::string file = twoByTwo();
    auto files = memoryFiles({{"art/pic.bmp", file}});
    auto script = rc::parseResourceScript("42 BITMAP MOVEABLE \"pic.bmp\"", "art/app.rc", files);
    ASSERT_TRUE(script) << script.error().text();
    const rc::Resource& resource = script->resources[0];
    EXPECT_EQ(resource.type, (rc::NameOrOrdinal{"", rc::kTypeBitmap}));
    EXPECT_EQ(resource.name, (rc::NameOrOrdinal{"", 42}));
    EXPECT_EQ(std::string(resource.data.begin(), resource.data.end()), file.substr(14));
    EXPECT_EQ(script->dependencies, (std::vector<std::filesystem::path>{"art/pic.bmp"}));
}

TEST(BitmapFile, BitsAfterAGapAreMovedUpToTheColourTable) {
    std::string error;
    // A packed bitmap has no field for where its bits start, so the six filler bytes must go. They
    // are 0x77 rather than zero, which makes any left behind show up in the comparison.
    auto dib = rc::packedBitmap(twoByTwo(6), error);
    ASSERT_TRUE(dib) << error;
    EXPECT_EQ(std::string(dib->begin(), dib->end()), twoByTwo().substr(14));
}

TEST(BitmapFile, RefusesFilesThatAreNotWholeBitmaps) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
        const char* message;
    };
    // Offsets count from the start of the file: 46 is the number of colours used, and the table
    // fills 54 to 61. Cutting at 58 therefore leaves one of two entries, and an offset of 56
    // points into the table.
    const Case cases[] = {
        {"empty", [](std::string& f) { f.clear(); }, "not a bitmap file"},
        {"no signature", [](std::string& f) { f[0] = 'X'; }, "not a bitmap file"},
        {"odd header", [](std::string& f) { putLong(f, 14, 20); }, "unknown bitmap header size 20"},
        {"short header", [](std::string& f) { f.resize(40); }, "bitmap header is cut short"},
        {"short table", [](std::string& f) { putLong(f, 46, 2); f.resize(58); }, "colour table is cut short"},
        {"short bits", [](std::string& f) { f.pop_back(); }, "pixel bits are cut short"},
        {"overlap", [](std::string& f) { putLong(f, 10, 56); }, "pixel bits overlap the header"},
        {"top-down", [](std::string& f) { putLong(f, 22, static_cast<uint32_t>(-2)); },
         "bitmap size must be 1 to 32767 pixels each way, bottom-up"},
        {"16 bits", [](std::string& f) { f[28] = 16; }, "unsupported bit count 16"},
        {"planes", [](std::string& f) { f[26] = 2; }, "bitmap has 2 planes, not 1"},
        {"bitfields", [](std::string& f) { f[30] = 3; }, "unsupported compression 3"},
        {"big table", [](std::string& f) { putLong(f, 46, 3); }, "colour table larger than the bit count allows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = twoByTwo();
        c.spoil(file);
        std::string error;
        EXPECT_FALSE(rc::packedBitmap(file, error));
        EXPECT_EQ(error, c.message);
    }

    // Through the script, the error names the statement's line and the file.
    auto files = memoryFiles({{"pic.bmp", "BMxx"}});
    auto script = rc::parseResourceScript("\n7 BITMAP \"pic.bmp\"\n", "app.rc", files);
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error().text(), "app.rc:2: bitmap 'pic.bmp': not a bitmap file");
    script = rc::parseResourceScript("\n7 BITMAP \"gone.bmp\"\n", "app.rc", files);
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error().text(), "app.rc:2: cannot read file 'gone.bmp'");
}

}  // namespace
