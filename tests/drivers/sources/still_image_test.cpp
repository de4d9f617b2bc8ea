/*
 * Builds small BMP and PNG files holding one known 3 x 2 picture, loads them with loadStillImage
 * and compares the result with rows worked out independently. The fixture gives each test its own
 * folder; bmp and writePng encode the same kRgb pixels, and expectedRows gives the form the source
 * must hand out. Other tests cover reopening a file whose contents changed and the reasons given
 * for files that are refused.
 */
#include "sources/still_image.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "sources/frame_limits.h"

namespace {

namespace fs = std::filesystem;
using drivers::sources::loadStillImage;
using drivers::sources::rowStride;

// Three pixels take 9 bytes, which pad to 12, so even this tiny picture exercises row padding. Two
// rows are enough to tell top-down from bottom-up.
constexpr int kW = 3, kH = 2;
// The image every fixture file holds, rows from the top, R, G, B.
constexpr uint8_t kRgb[kH][kW][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                     {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}};

// What the source must give: bottom-up B, G, R rows padded to 4 bytes.
std::vector<uint8_t> expectedRows(bool grey = false) {
    // Starting from zeros fixes the padding bytes as well, since whole vectors are compared: 2
    // rows of 12 bytes make 24.
    std::vector<uint8_t> rows(rowStride(kW) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The top row of the picture goes last: y = 0, x = 2 lands at 12 * 1 + 6 = 18.
            uint8_t* p = &rows[rowStride(kW) * size_t(kH - 1 - y) + size_t(x) * 3];
            // A grey fixture stores only the red value of each pixel, as writePng does, so that
            // value is expected in all three channels.
            for (int c = 0; c < 3; ++c) p[c] = grey ? kRgb[y][x][0] : kRgb[y][x][2 - c];
        }
    return rows;
}

// BMP has 32-bit fields at unaligned offsets such as 2, hence memcpy. The bytes go in the
// machine's own order, so the fixtures rely on a little-endian host.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }

// Makes a BMP with the given header size; with 40 the pixels start at 14 + 40 = 54 and the file is
// 78 bytes. The bit count changes only its header field, as the rows stay 24-bit, which is enough
// for the refusal tests.
std::vector<uint8_t> bmp(uint32_t headerSize, bool topDown, uint16_t bitCount = 24) {
    size_t stride = rowStride(kW), off = 14 + headerSize;
    std::vector<uint8_t> f(off + stride * kH, 0);
    f[0] = 'B', f[1] = 'M';
    put32(f, 2, uint32_t(f.size()));
    put32(f, 10, uint32_t(off));
    put32(f, 14, headerSize);
    // The 12-byte core header stores width and height in 16 bits, so the planes and bit count that
    // follow sit at 22 and 24 instead of 26 and 28.
    if (headerSize == 12) {
        put16(f, 18, kW), put16(f, 20, kH), put16(f, 22, 1), put16(f, 24, bitCount);
    } else {
        // A negative height is how BMP marks rows stored from the top, so the rows copied below
        // must be reversed to match.
        put32(f, 18, kW), put32(f, 22, uint32_t(topDown ? -kH : kH)), put16(f, 26, 1), put16(f, 28, bitCount);
    }
    std::vector<uint8_t> rows = expectedRows();
    for (int k = 0; k < kH; ++k)
        std::memcpy(&f[off + stride * size_t(k)], &rows[stride * size_t(topDown ? kH - 1 - k : k)], stride);
    return f;
}

class StillImage : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qm5-still-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        fs::path p = folder / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
    // A PNG of the fixture image in one of libpng's formats.
    std::string writePng(const std::string& name, png_uint_32 format) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = kW;
        image.height = kH;
        image.format = format;
        std::vector<uint8_t> pixels;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* p = kRgb[y][x];
                // The samples must follow the order of the chosen format: three colours or one
                // grey value, then an opaque alpha if the format has one.
                if (format & PNG_FORMAT_FLAG_COLOR) pixels.insert(pixels.end(), p, p + 3);
                else pixels.push_back(p[0]);
                if (format & PNG_FORMAT_FLAG_ALPHA) pixels.push_back(255);
            }
        std::string path = (folder / name).string();
        // A row stride of 0 tells libpng that the rows are tightly packed, as they are in pixels.
        EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << image.message;
        return path;
    }
    fs::path folder;
};

TEST_F(StillImage, ReadsEachKindAtItsOwnSize) {
    struct Case {
        const char* name;
        std::string path;
        bool grey;
    } cases[] = {
        {"info header, bottom-up", write("a.bmp", bmp(40, false)), false},
        {"info header, top-down", write("b.bmp", bmp(40, true)), false},
        {"core header", write("c.bmp", bmp(12, false)), false},
        {"PNG RGB", writePng("d.png", PNG_FORMAT_RGB), false},
        {"PNG RGBA, opaque", writePng("e.png", PNG_FORMAT_RGBA), false},
        {"PNG grey", writePng("f.png", PNG_FORMAT_GRAY), true},
        {"PNG with a misleading name", writePng("g.bmp", PNG_FORMAT_RGB), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto source = loadStillImage(c.path, 25, &why);
        ASSERT_NE(source, nullptr) << why;
        EXPECT_EQ(source->width(), kW);
        EXPECT_EQ(source->height(), kH);
        EXPECT_EQ(source->framesPerSecond(), 25);
        // The 0x55 filling shows up any byte render leaves unwritten, padding included.
        std::vector<uint8_t> rows(source->frameBytes(), 0x55);
        source->render(12, rows);
        EXPECT_EQ(rows, expectedRows(c.grey));
        // As the device shows it: the picture itself, the same at every tick,
        // and the device's rows left alone.
        EXPECT_TRUE(std::ranges::equal(source->picture(), expectedRows(c.grey)));
        std::vector<uint8_t> untouched(source->frameBytes(), 0x55);
        EXPECT_EQ(source->deliver(3, untouched), drivers::sources::Delivery::Frame);
        EXPECT_EQ(untouched, std::vector<uint8_t>(source->frameBytes(), 0x55));
    }
}

// A still opened and closed unshown is kept for the next open: that open must
// still show what the file holds then, the same bytes or others.
TEST_F(StillImage, AnOpenAfterAnUnshownOneShowsTheFileAsItIsNow) {
    auto shown = [](const std::string& path) {
        std::string why;
        auto source = loadStillImage(path, 25, &why);
        EXPECT_NE(source, nullptr) << why;
        if (!source) return std::vector<uint8_t>{};
        std::vector<uint8_t> rows(source->frameBytes());
        source->deliver(0, rows);  // shown, so not kept for the next open
        std::span<const uint8_t> picture = source->picture();
        return std::vector<uint8_t>(picture.begin(), picture.end());
    };
    std::string why;
    loadStillImage(writePng("p.png", PNG_FORMAT_RGB), 25, &why).reset();
    // The path and picture size are the same as before, so handing back the kept colour picture
    // would fail here.
    EXPECT_EQ(shown(writePng("p.png", PNG_FORMAT_GRAY)), expectedRows(true)) << "other bytes";
    loadStillImage(writePng("p.png", PNG_FORMAT_RGB), 25, &why).reset();
    EXPECT_EQ(shown(folder / "p.png"), expectedRows(false)) << "the same bytes";
}

TEST_F(StillImage, RefusesAnythingElseWithAReason) {
    std::vector<uint8_t> cut = bmp(40, false);
    // The lost byte is only padding of the last stored row, 77 bytes instead of 78, yet the file
    // must still count as cut short.
    cut.resize(cut.size() - 1);
    std::vector<uint8_t> huge = bmp(40, false);
    // Offset 18 is the width. The file is also far too short for 100000 pixels a row, so the
    // expected reason requires the size to be judged first.
    put32(huge, 18, 100000);
    std::string fifo = (folder / "fifo.bmp").string();
    // Nothing writes to this FIFO, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string sparse = write("sparse.bmp", bmp(40, false));
    // Grows the file one byte past the limit without supplying pixel data. The header stays valid,
    // so the size alone is the cause of refusal.
    fs::resize_file(sparse, drivers::sources::kLargestStillBytes + 1);
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {(folder / "absent.bmp").string(), "cannot be opened"},
        {write("text.bmp", {'h', 'e', 'l', 'l', 'o'}), "not a BMP or PNG"},
        {write("eight.bmp", bmp(40, false, 8)), "8 bits per pixel"},
        {write("v5.bmp", bmp(124, false)), "header of 124 bytes"},
        {write("cut.bmp", cut), "cut short"},
        {write("huge.bmp", huge), "out of range"},
        {write("cut.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}), "PNG: "},
        {fifo, "not a regular file (a FIFO)"},
        {folder.string(), "not a regular file (a directory)"},
        {sparse, "is larger than any still the board takes"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(loadStillImage(c.path, 25, &why), nullptr) << c.path;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.path << ": " << why;
        // Searching backwards from position 0 can match only there, which makes this a test for a
        // prefix.
        EXPECT_EQ(why.rfind(c.path, 0), 0u) << "the reason names the file: " << why;
    }
}

}  // namespace
