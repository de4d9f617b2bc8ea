// Layout, from the top: the bars over the upper two thirds; below them a grey
// band in which the square travels left to right and starts again; the frame
// number, six digits, in the band's lower left corner.
//
// The still parts are rendered once, when the first frame is asked for (a
// device opened only to be measured never needs them). A frame is that picture with the square and the counter drawn over it; delivered into the
// rows that hold the frame before, only the places of the last square and
// counter are put back and the new ones drawn.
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

// A rectangle counted from the top, exclusive ends.
struct Area {
    int left, top, right, bottom;
};

class TestPattern final : public FrameSource {
public:
    TestPattern(int width, int height, int fps);
    int width() const override { return width_; }
    int height() const override { return height_; }
    int framesPerSecond() const override { return fps_; }
    void render(uint32_t frame, std::span<uint8_t> rows) const override;
    Delivery deliver(uint32_t tick, std::span<uint8_t> rows) override;
    std::optional<RECT> changeBetween(uint32_t shown, uint32_t next) const override;

private:
    Area squareOf(uint32_t frame) const {
        int left = int(uint64_t(frame) * 4 % uint64_t(travel_));
        return {left, bandMiddle_ - side_, left + side_, bandMiddle_};
    }
    Area counter() const {
        return {originX_, originY_, originX_ + (kCounterDigits - 1) * cell_ + 3 * scale_, originY_ + 5 * scale_};
    }
    Area clipped(Area a) const {
        return {std::max(a.left, 0), std::max(a.top, 0), std::min(a.right, width_), std::min(a.bottom, height_)};
    }
    uint8_t* at(std::span<uint8_t> rows, int x, int y) const {
        return &rows[rowStride(width_) * size_t(height_ - 1 - y) + size_t(x) * 3];
    }
    void fill(std::span<uint8_t> rows, Area area, uint32_t rgb) const;
    // The bars and the band, what lies under the moving parts, inside `area`.
    void drawStill(std::span<uint8_t> rows, Area area) const;
    void drawMoving(uint32_t frame, std::span<uint8_t> rows) const;

    int width_, height_, fps_;
    int barsBottom_, side_, travel_, bandMiddle_;
    int scale_, cell_, originX_, originY_;
    // The rows that hold frame lastFrame_, as this source last delivered it.
    const uint8_t* lastRows_ = nullptr;
    uint32_t lastFrame_ = 0;
};

TestPattern::TestPattern(int width, int height, int fps)
    : width_(width), height_(height), fps_(fps), barsBottom_(height * 2 / 3) {
    side_ = std::max(4, (height_ - barsBottom_) / 3);
    travel_ = std::max(1, width_ - side_);
    bandMiddle_ = barsBottom_ + (height_ - barsBottom_) / 2;
    scale_ = std::max(1, height_ / 96);
    cell_ = 4 * scale_;  // a digit and its gap
    originX_ = scale_ * 2;
    originY_ = height_ - 7 * scale_;
}

void TestPattern::fill(std::span<uint8_t> rows, Area area, uint32_t rgb) const {
    area = clipped(area);
    for (int y = area.top; y < area.bottom; ++y) {
        uint8_t* p = area.left < area.right ? at(rows, area.left, y) : nullptr;
        for (int x = area.left; x < area.right; ++x, p += 3) {
            p[0] = uint8_t(rgb);
            p[1] = uint8_t(rgb >> 8);
            p[2] = uint8_t(rgb >> 16);
        }
    }
}

void TestPattern::drawStill(std::span<uint8_t> rows, Area area) const {
    for (int i = 0; i < 8; ++i) {
        Area bar{std::max(area.left, width_ * i / 8), area.top, std::min(area.right, width_ * (i + 1) / 8),
                 std::min(area.bottom, barsBottom_)};
        fill(rows, bar, kBarColours[i]);
    }
    fill(rows, {area.left, std::max(area.top, barsBottom_), area.right, area.bottom}, kBand);
}

void TestPattern::drawMoving(uint32_t frame, std::span<uint8_t> rows) const {
    fill(rows, squareOf(frame), kSquare);
    uint32_t number = frame;
    for (int d = kCounterDigits - 1; d >= 0; --d, number /= 10) {
        const uint8_t* glyph = kDigits[number % 10];
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx)
                if (glyph[gy] & (4 >> gx)) {
                    int left = originX_ + d * cell_ + gx * scale_, top = originY_ + gy * scale_;
                    fill(rows, {left, top, left + scale_, top + scale_}, kDigitColour);
                }
    }
}

void TestPattern::render(uint32_t frame, std::span<uint8_t> rows) const {
    size_t stride = rowStride(width_), pixels = size_t(width_) * 3;
    for (int model : {0, barsBottom_}) {
        drawStill(rows, {0, model, width_, model + 1});
        std::memset(at(rows, 0, model) + pixels, 0, stride - pixels);
    }
    for (int y = 0; y < height_; ++y) {
        int model = y < barsBottom_ ? 0 : barsBottom_;
        if (y != model) std::memcpy(at(rows, 0, y), at(rows, 0, model), stride);
    }
    drawMoving(frame, rows);
}

Delivery TestPattern::deliver(uint32_t tick, std::span<uint8_t> rows) {
    if (rows.data() == lastRows_) {
        if (tick == lastFrame_) return Delivery::Frame;
        drawStill(rows, squareOf(lastFrame_));
        drawStill(rows, counter());
        drawMoving(tick, rows);
    } else {
        render(tick, rows);
    }
    lastRows_ = rows.data();
    lastFrame_ = tick;
    return Delivery::Frame;
}

std::optional<RECT> TestPattern::changeBetween(uint32_t shown, uint32_t next) const {
    if (shown == next) return RECT{0, 0, 0, 0};
    RECT change{0, 0, 0, 0};
    for (Area a : {squareOf(shown), squareOf(next), counter()}) {
        a = clipped(a);
        RECT part{int16_t(a.left), int16_t(a.top), int16_t(a.right), int16_t(a.bottom)};
        UnionRect(&change, &change, &part);
    }
    return change;
}

}  // namespace

std::unique_ptr<FrameSource> makeTestPattern(int width, int height, int framesPerSecond) {
    return std::make_unique<TestPattern>(width, height, framesPerSecond);
}

}  // namespace drivers::sources
