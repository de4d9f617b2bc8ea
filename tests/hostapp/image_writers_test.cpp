/*
 * Checks how RGB images are turned into PNG, BMP and PPM files. The encoder tests compare small
 * BMP and PPM images with bytes laid out by hand; the file tests then use the encoder's output as
 * the expected content, while PNG files are decoded again and compared by pixels. Tests that touch
 * the disk share a fixture that gives each one an empty folder, whose listing shows whether a
 * write left anything behind.
 */
#include "image_writers.h"
#include "png_reading.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace qm5host;

// Top row (1,2,3) (4,5,6), bottom row (7,8,9) (10,11,12).
RgbImage twoByTwo() { return RgbImage{2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}; }

// Odd sizes, so that padding and orientation both show.
RgbImage gradient(int width, int height) {
    RgbImage image{width, height, {}};
    // The cast keeps the low eight bits: x 4, y 2, c 2 gives 160 + 18 + 154 = 332, stored as 76.
    // At width 5 a BMP row is 15 bytes and needs one byte of padding.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) image.pixels.push_back(uint8_t(x * 40 + y * 9 + c * 77));
    return image;
}

// A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
// comparison.
std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ImageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart; the removal below clears
        // what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("qm5host-writers-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::vector<std::string> names() {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
        // Directory iteration has no set order, so the names are sorted to compare with a fixed
        // list.
        std::sort(found.begin(), found.end());
        return found;
    }
    fs::path folder;
};

TEST(ImageFormat, ChosenByTheExtensionInAnyCase) {
    struct Case {
        const char* name;
        std::optional<ImageFormat> format;
    } cases[] = {{"a.png", ImageFormat::Png}, {"dir/A.PNG", ImageFormat::Png}, {"b.bmp", ImageFormat::Bmp},
                 {"b.Bmp", ImageFormat::Bmp}, {"c.ppm", ImageFormat::Ppm},      {"c.jpg", std::nullopt},
                 {"png", std::nullopt},       {"c.png.txt", std::nullopt},      {".bmp", std::nullopt}};
    // Only the last extension counts, so "c.png.txt" has no format. ".bmp" has none either: a
    // leading dot starts a file name, not an extension.
    for (const Case& c : cases) EXPECT_EQ(imageFormatFor(c.name), c.format) << c.name;
}

TEST(EncodeImage, BmpTwentyFourBitBottomUpWithAFortyByteHeaderAndPaddedRows) {
    // Each row of 6 bytes is padded to 8, so the pixels take 16 bytes; with 14 + 40 = 54 bytes of
    // headers the file is 70 bytes long.
    const std::vector<uint8_t> expected = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,  //
        0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                 //
        9, 8, 7, 12, 11, 10, 0, 0,  // the bottom row first, blue green red, padded to 8
        3, 2, 1, 6, 5, 4, 0, 0,
    };
    EXPECT_EQ(encodeImage(twoByTwo(), ImageFormat::Bmp), expected);
}

TEST(EncodeImage, PpmBinaryP6WithTheRowsFromTheTop) {
    std::string header = "P6\n2 2\n255\n";
    std::vector<uint8_t> expected(header.begin(), header.end());
    // The twelve samples follow the header in memory order, with no padding and no swap of
    // colours.
    for (uint8_t b = 1; b <= 12; ++b) expected.push_back(b);
    EXPECT_EQ(encodeImage(twoByTwo(), ImageFormat::Ppm), expected);
}

TEST_F(ImageFolder, EachFormatReadsBackAsTheSamePixels) {
    RgbImage image = gradient(5, 3);
    std::string why;
    // The fast levels filter differently from the small ones.
    for (int level : {0, 1, qm5::png::kDefaultLevel, qm5::png::kLastFastLevel + 1, 9}) {
        // Each level writes over the same file, so from the second pass on this also replaces an
        // existing PNG.
        ASSERT_TRUE(writeImage(image, folder / "a.png", &why, ImageWriteOptions{level})) << why;
        RgbImage back = readPng(folder / "a.png");
        EXPECT_EQ(back.width, 5) << "level " << level;
        EXPECT_EQ(back.height, 3) << "level " << level;
        EXPECT_EQ(back.pixels, image.pixels) << "level " << level;
    }

    ASSERT_TRUE(writeImage(image, folder / "b.bmp", &why)) << why;
    // This shows only that the file holds what the encoder gives; that the layout itself is right
    // rests on the EncodeImage tests.
    EXPECT_EQ(fileBytes(folder / "b.bmp"), encodeImage(image, ImageFormat::Bmp));
    ASSERT_TRUE(writeImage(image, folder / "c.ppm", &why)) << why;
    EXPECT_EQ(fileBytes(folder / "c.ppm"), encodeImage(image, ImageFormat::Ppm));
}

TEST_F(ImageFolder, ReplacesAnOldFileAndLeavesNoTemporaryFile) {
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "synced" : "left to the filesystem");
        // The temporary stream closes at the end of the statement, so the old content is in place
        // before the image replaces it. It is written anew for each pass, or the second would
        // start from the finished image.
        std::ofstream(folder / "out.ppm") << "old";
        std::string why;
        ASSERT_TRUE(writeImage(twoByTwo(), folder / "out.ppm", &why, ImageWriteOptions{.sync = sync})) << why;
        EXPECT_EQ(fileBytes(folder / "out.ppm"), encodeImage(twoByTwo(), ImageFormat::Ppm));
        // The whole listing is compared, so a leftover temporary file under any name fails the
        // test.
        EXPECT_EQ(names(), std::vector<std::string>{"out.ppm"});
    }
}

TEST_F(ImageFolder, FailuresSayWhyAndLeaveTheFolderAsItWas) {
    // The cases fail for different reasons: an extension with no format, a parent folder that does
    // not exist, and a target that is itself a folder.
    fs::create_directory(folder / "taken.png");  // a folder cannot be replaced by the image
    struct Case {
        fs::path target;
        const char* says;
    } cases[] = {
        {folder / "picture.jpg", ".png, .bmp or .ppm"},
        {folder / "missing" / "picture.png", "missing"},
        {folder / "taken.png", "taken.png"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(writeImage(twoByTwo(), c.target, &why)) << c.target;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        // Checked after each case, so neither a partial file nor a newly made "missing" folder may
        // remain.
        EXPECT_EQ(names(), std::vector<std::string>{"taken.png"}) << c.target;
    }
}

}  // namespace
