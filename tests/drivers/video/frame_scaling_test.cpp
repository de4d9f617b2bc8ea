#include "video/frame_scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "sources/frame_source.h"

namespace {

using drivers::sources::rowStride;
using drivers::video::drawFrame;
using drivers::video::scaleFrame;

// One sample a pixel, the same in blue, green and red, rows bottom first:
// spread into a padded 24-bit DIB and read back.
std::vector<uint8_t> dibOf(const std::vector<std::vector<uint8_t>>& grey) {
    // The width comes from the first row, so the table needs at least one row and rows of equal
    // length.
    int width = int(grey[0].size());
    // Padding keeps the value 0x55, so a mean that took padding bytes in would come out wrong. Six
    // pixels take 18 bytes and leave two of padding.
    std::vector<uint8_t> rows(rowStride(width) * grey.size(), 0x55);
    for (size_t y = 0; y < grey.size(); ++y)
        for (size_t x = 0; x < grey[y].size(); ++x)
            for (int c = 0; c < 3; ++c) rows[y * rowStride(width) + x * 3 + size_t(c)] = grey[y][x];
    return rows;
}

// The header of a 24-bit bottom-up DIB of that size.
BITMAPINFOHEADER headerOf(int width, int height) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    return header;
}

// Undoes dibOf, skipping the padding. A pixel whose three samples differ is reported as a failure,
// since the input had them equal; the blue one is then taken as the grey.
std::vector<std::vector<uint8_t>> greyOf(const std::vector<uint8_t>& rows, int width, int height) {
    std::vector<std::vector<uint8_t>> grey(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rows.data() + size_t(y) * rowStride(width) + size_t(x) * 3;
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y << ": the samples of a pixel were mixed";
            grey[size_t(y)].push_back(p[0]);
        }
    return grey;
}

// A grey frame whose pixels differ from their neighbours in both directions,
// so that a block read from the wrong rows or columns shows.
std::vector<std::vector<uint8_t>> busyGrey(int width, int height) {
    std::vector<std::vector<uint8_t>> grey(size_t(height), std::vector<uint8_t>(size_t(width), 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grey[size_t(y)][size_t(x)] = uint8_t((x * 37 + y * 101 + x * y) % 251);
    return grey;
}

// At half size, whatever the width's padding: libswscale's area filter
// rounds its own way, a sample at most one off the exact mean.
TEST(FrameScaling, AtHalfSizeEachPixelIsWithinOneOfTheMeanOfItsBlock) {
    const std::pair<int, int> sizes[] = {{8, 8}, {10, 6}, {14, 12}, {22, 10}, {38, 20}, {40, 40}, {426, 240}, {1366, 768}};
    for (auto [width, height] : sizes) {
        auto source = busyGrey(width, height);
        auto scaled = greyOf(scaleFrame(dibOf(source), width, height, width / 2, height / 2), width / 2, height / 2);
        int worst = 0;
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) {
                int sum = source[size_t(2 * y)][size_t(2 * x)] + source[size_t(2 * y)][size_t(2 * x + 1)] +
                          source[size_t(2 * y + 1)][size_t(2 * x)] + source[size_t(2 * y + 1)][size_t(2 * x + 1)];
                worst = std::max(worst, std::abs(int(scaled[size_t(y)][size_t(x)]) - (sum + 2) / 4));
            }
        EXPECT_LE(worst, 1) << width << " x " << height;
    }
}

// Every size a window may ask of every frame size, odd ones too: the scaled
// rows are written whole, and an even frame stays even.
TEST(FrameScaling, AnyFrameToAnySizeWritesEveryPixel) {
    for (int width = 1; width <= 40; ++width)
        for (auto [toWidth, toHeight] : {std::pair{std::max(width / 2, 1), 3}, std::pair{width, 1}, std::pair{width * 2 + 1, 5}}) {
            const int height = width % 7 + 1;
            std::vector<uint8_t> rows = dibOf(std::vector(size_t(height), std::vector(size_t(width), uint8_t(77))));
            auto scaled = greyOf(scaleFrame(rows, width, height, toWidth, toHeight), toWidth, toHeight);
            for (const auto& row : scaled)
                for (uint8_t sample : row) ASSERT_NEAR(sample, 77, 1) << width << " x " << height << " to " << toWidth << " x " << toHeight;
        }
}

TEST(FrameScaling, TheSameSizeIsTheFrameItself) {
    auto source = busyGrey(13, 5);
    EXPECT_EQ(greyOf(scaleFrame(dibOf(source), 13, 5, 13, 5), 13, 5), source);
}

// Through a DC: the frame as it is at its own size, scaled over a smaller area.
TEST(FrameScaling, DrawsTheWholeFrameOverTheArea) {
    // The first two rows listed are the bottom of the picture, so 40 and 240 belong at the top of
    // the screen.
    std::vector<uint8_t> rows = dibOf({{0, 0, 100, 100}, {0, 0, 100, 100}, {40, 40, 240, 240}, {40, 40, 240, 240}});
    const BITMAPINFOHEADER header = headerOf(4, 4);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(6, 6, 1, 24, nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all{0, 0, 6, 6};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));

    // The area is 4 x 4, the frame's own size, set one pixel in from the bitmap's edge so that a
    // white border remains to show any overdraw.
    RECT full{1, 1, 5, 5};
    drawFrame(dc, full, rows, header);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(40, 40, 40)) << "the top row is the DIB's last";
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(100, 100, 100));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << "drawn outside the area";

    // Each target pixel covers a 2 x 2 block of one value, so the means are exact. Pixel (2, 2)
    // lies outside this area and must still hold the 40 left by the first draw.
    RECT half{0, 0, 2, 2};
    drawFrame(dc, half, rows, header);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(40, 40, 40));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(240, 240, 240));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(100, 100, 100));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(40, 40, 40)) << "drawn outside the area";

    // GDI does not delete a bitmap that is selected into a DC, so the earlier one goes back first.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// A kept scaling is drawn again at its size, without looking at the rows, and
// made anew from them at another size.
TEST(FrameScaling, AKeptScalingIsUsedAtItsSizeAndRemadeAtAnother) {
    std::vector<uint8_t> rows = dibOf({{10, 10}, {10, 10}});
    const BITMAPINFOHEADER header = headerOf(2, 2);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 24, nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);

    drivers::video::ScaledFrame kept;
    RECT one{0, 0, 1, 1};
    drawFrame(dc, one, rows, header, &kept);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 10, 10));
    ASSERT_EQ(kept.width, 1);
    ASSERT_EQ(kept.height, 1);
    // The kept copy is changed while the source rows still say 10. The next draw can show 0x55
    // only if it takes the kept pixels and does not scale again.
    kept.rows[0] = kept.rows[1] = kept.rows[2] = 0x55;
    drawFrame(dc, one, rows, header, &kept);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x55, 0x55, 0x55)) << "the kept scaling was made again";

    // Twice the width with the same height: a difference in one dimension is enough to make the
    // kept scaling unusable.
    RECT wide{0, 0, 2, 1};
    drawFrame(dc, wide, rows, header, &kept);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 10, 10)) << "a kept scaling of another size was used";
    EXPECT_EQ(kept.width, 2);

    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// Only what the DC lets be seen is scaled, and a later paint that sees more
// makes the rest: a large still's window reaches far past the screen.
TEST(FrameScaling, OnlyTheSeenPartIsScaledUntilMoreIsSeen) {
    std::vector<uint8_t> rows = dibOf({{0, 0, 100, 100}, {0, 0, 100, 100}, {40, 40, 240, 240}, {40, 40, 240, 240}});
    const BITMAPINFOHEADER header = headerOf(4, 4);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 24, nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // The clip leaves the left column of the 2 x 2 area visible. SelectClipRgn works with a copy
    // of the region, so the handle can be deleted at once.
    HRGN left = CreateRectRgn(0, 0, 1, 2);
    SelectClipRgn(dc, left);
    DeleteObject(left);

    drivers::video::ScaledFrame kept;
    RECT half{0, 0, 2, 2};
    drawFrame(dc, half, rows, header, &kept);
    // The made rectangle has exclusive right and bottom edges: one column wide, two rows high. The
    // comparison also needs its fields to be 16-bit, as std::array compares only with the same
    // element type.
    EXPECT_EQ((std::array{kept.made.left, kept.made.top, kept.made.right, kept.made.bottom}),
              (std::array<int16_t, 4>{0, 0, 1, 2}));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(40, 40, 40));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 0));

    // A null region takes the clip away, so the second draw has to fill in the right column and
    // widen the made part from 1 to 2.
    SelectClipRgn(dc, 0);
    drawFrame(dc, half, rows, header, &kept);
    EXPECT_EQ(kept.made.right, 2);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(240, 240, 240));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(100, 100, 100));

    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

}  // namespace
