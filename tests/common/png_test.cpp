/*
 * Checks the PNG encoder by reading its files back with libpng, an independent decoder, and by
 * making its sink fail at each piece in turn. gradient and noise produce the pixels, and decode
 * turns a file back into the same Image form for comparison. The last test covers sizes and byte
 * counts that do not make an image.
 */
#include "qm5/png.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace png = qm5::png;

// Pixels are three bytes each, with no padding between rows; a width of 0 is how decode reports
// failure.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Smooth rows deflate well and exercise the up filter; noise deflates to more
// than it was, so that the file needs several chunks of image data.
Image gradient(int width, int height) {
    // The sums wrap at 256 through the casts, so wide images repeat their ramps instead of
    // overflowing.
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.rgb.insert(image.rgb.end(), {uint8_t(x + y), uint8_t(x * 3), uint8_t(y * 5 + x / 7)});
    return image;
}

Image noise(int width, int height) {
    Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    // A fixed seed gives the same bytes in each run. It must not be 0, since shifts and
    // exclusive-ors would keep the state at 0 for good.
    uint32_t state = 2463534242u;
    for (uint8_t& b : image.rgb) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        b = uint8_t(state);
    }
    return image;
}

// The pixels as libpng reads the file back; width 0 when it cannot.
Image decode(const std::vector<uint8_t>& file) {
    png_image reading{};
    // libpng refuses the structure unless its version is filled in before the first call.
    reading.version = PNG_IMAGE_VERSION;
    Image image;
    if (!png_image_begin_read_from_memory(&reading, file.data(), file.size())) return image;
    // The format has to be chosen before PNG_IMAGE_SIZE, which works out the buffer from it: three
    // bytes a pixel here, whatever the file itself holds.
    reading.format = PNG_FORMAT_RGB;
    image.rgb.resize(PNG_IMAGE_SIZE(reading));
    if (png_image_finish_read(&reading, nullptr, image.rgb.data(), 0, nullptr)) {
        image.width = int(reading.width);
        image.height = int(reading.height);
    }
    png_image_free(&reading);
    return image;
}

TEST(Png, EveryLevelReadsBackAsTheSamePixels) {
    // Large images are deflated in several bands, small ones in one; odd sizes
    // leave bands of unequal rows.
    const Image images[] = {gradient(1, 1), gradient(9, 1), gradient(1, 7), gradient(5, 3), gradient(1001, 333),
                            noise(1001, 400)};
    for (const Image& image : images) {
        for (int level = 0; level <= 9; ++level) {
            SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height) + " at level " +
                         std::to_string(level));
            std::string why;
            const std::vector<uint8_t> file = png::encodeRgb(image.width, image.height, image.rgb, &why, level);
            ASSERT_FALSE(file.empty()) << why;
            const Image back = decode(file);
            EXPECT_EQ(back.width, image.width);
            EXPECT_EQ(back.height, image.height);
            // Compared as a bool so that a failure does not print both buffers, up to 1001 * 400 *
            // 3 = 1201200 bytes each.
            EXPECT_TRUE(back.rgb == image.rgb);
        }
    }
}

TEST(Png, ASinkThatRefusesAnyPieceFailsTheWrite) {
    const Image image = gradient(1001, 333);
    for (int level : {0, 1, png::kDefaultLevel, png::kLastFastLevel + 1}) {
        // A first run with a willing sink counts the pieces, which differ by level; the loops
        // below then refuse each of them once.
        size_t pieces = 0;
        ASSERT_TRUE(png::writeRgb(image.width, image.height, image.rgb, level,
                                  [&](std::span<const uint8_t>) { return ++pieces, true; }, nullptr));
        for (bool throwing : {false, true}) {
            for (size_t refused = 0; refused < pieces; ++refused) {
                SCOPED_TRACE("level " + std::to_string(level) + ", piece " + std::to_string(refused) +
                             (throwing ? " thrown" : " refused"));
                size_t seen = 0;
                png::Sink sink = [&](std::span<const uint8_t>) {
                    // With `refused` at 2, pieces 0 and 1 are taken and the third call fails,
                    // leaving `seen` at 3; a higher count means the sink was called again after
                    // failing.
                    if (seen++ < refused) return true;
                    if (throwing) throw std::runtime_error("disk full");
                    return false;
                };
                std::string why = "untouched";
                // An exception from the sink must come back as false too: one that escaped
                // writeRgb would fail the test.
                EXPECT_FALSE(png::writeRgb(image.width, image.height, image.rgb, level, sink, &why));
                EXPECT_EQ(seen, refused + 1) << "the encoder went on after a refusal";
                EXPECT_EQ(why, "untouched") << "the writer's caller says why it refused";
            }
        }
    }
}

TEST(Png, PixelsThatDoNotMakeTheImageAreRefusedAtEveryLevel) {
    // Twelve bytes are right for 2 x 2 pixels, so the case with 11 is one byte short; the others
    // have a side below 1 or above kMostSide.
    const std::vector<uint8_t> rgb(12);
    struct Case {
        int width, height;
        size_t bytes;
    } cases[] = {{0, 1, 12}, {1, 0, 12}, {-1, 2, 12}, {2, 2, 11},
                 {png::kMostSide + 1, 1, 12}, {1, png::kMostSide + 1, 12}};
    for (const Case& c : cases) {
        for (int level : {0, png::kDefaultLevel, 9}) {
            std::string why;
            const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
            EXPECT_TRUE(png::encodeRgb(c.width, c.height, std::span(rgb).first(c.bytes), &why, level).empty()) << size;
            EXPECT_NE(why.find(size), std::string::npos) << why;
        }
    }
}

}  // namespace
