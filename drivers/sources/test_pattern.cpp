// Layout, from the top: the bars over the upper two thirds; below them a grey
// band in which the square travels left to right and starts again; the frame
// number, six digits, in the band's lower left corner.
#include "sources/test_pattern.h"

#include <algorithm>
#include <cstring>

namespace drivers::sources {
namespace {

// Digits 0-9 in a 3 x 5 cell, one row per entry, the top bit of 3 leftmost.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr int kCounterDigits = 6;
constexpr uint32_t kBand = 0x404040, kSquare = 0xFFFFFF, kDigitColour = 0xFFFF00;

class TestPattern final : public FrameSource {
public:
    TestPattern(int width, int height, int fps) : width_(width), height_(height), fps_(fps) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    int framesPerSecond() const override { return fps_; }
    void render(uint32_t frame, std::span<uint8_t> rows) const override;

private:
    // (x, y) counted from the top; the caller keeps it inside the frame.
    void put(std::span<uint8_t> rows, int x, int y, uint32_t rgb) const {
        uint8_t* p = &rows[rowStride(width_) * size_t(height_ - 1 - y) + size_t(x) * 3];
        p[0] = uint8_t(rgb);
        p[1] = uint8_t(rgb >> 8);
        p[2] = uint8_t(rgb >> 16);
    }
    void fill(std::span<uint8_t> rows, int left, int top, int right, int bottom, uint32_t rgb) const {
        left = std::max(left, 0), top = std::max(top, 0);
        right = std::min(right, width_), bottom = std::min(bottom, height_);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) put(rows, x, y, rgb);
    }

    int width_, height_, fps_;
};

void TestPattern::render(uint32_t frame, std::span<uint8_t> rows) const {
    std::memset(rows.data(), 0, rows.size());
    int barsBottom = height_ * 2 / 3;
    for (int i = 0; i < 8; ++i) fill(rows, width_ * i / 8, 0, width_ * (i + 1) / 8, barsBottom, kBarColours[i]);
    fill(rows, 0, barsBottom, width_, height_, kBand);

    int side = std::max(4, (height_ - barsBottom) / 3);
    int travel = std::max(1, width_ - side);
    int squareLeft = int(uint64_t(frame) * 4 % uint64_t(travel));
    int bandMiddle = barsBottom + (height_ - barsBottom) / 2;
    fill(rows, squareLeft, bandMiddle - side, squareLeft + side, bandMiddle, kSquare);

    int scale = std::max(1, height_ / 96);
    int cell = 4 * scale;  // a digit and its gap
    int originX = scale * 2, originY = height_ - 7 * scale;
    uint32_t number = frame;
    for (int d = kCounterDigits - 1; d >= 0; --d, number /= 10) {
        const uint8_t* glyph = kDigits[number % 10];
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx)
                if (glyph[gy] & (4 >> gx)) {
                    int left = originX + d * cell + gx * scale, top = originY + gy * scale;
                    fill(rows, left, top, left + scale, top + scale, kDigitColour);
                }
    }
}

}  // namespace

std::unique_ptr<FrameSource> makeTestPattern(int width, int height, int framesPerSecond) {
    return std::make_unique<TestPattern>(width, height, framesPerSecond);
}

}  // namespace drivers::sources
