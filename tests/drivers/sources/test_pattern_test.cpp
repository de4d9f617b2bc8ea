#include "sources/test_pattern.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using drivers::sources::kBarColours;
using drivers::sources::makeTestPattern;

std::vector<uint8_t> frame(const drivers::sources::FrameSource& s, uint32_t n) {
    std::vector<uint8_t> rows(s.frameBytes(), 0x55);
    s.render(n, rows);
    return rows;
}

TEST(TestPattern, IsTheSameForOneNumberAndDiffersFromFrameToFrame) {
    auto pal = makeTestPattern(768, 576, 25);
    EXPECT_EQ(pal->width(), 768);
    EXPECT_EQ(pal->height(), 576);
    EXPECT_EQ(pal->framesPerSecond(), 25);
    EXPECT_EQ(frame(*pal, 7), frame(*pal, 7));
    for (uint32_t n : {0u, 1u, 9u, 10u, 999999u}) EXPECT_NE(frame(*pal, n), frame(*pal, n + 1)) << "frame " << n;
}

// Only the counter changes between frames 100 apart once the square is back
// where it was, so the number itself must be drawn.
TEST(TestPattern, ShowsTheFrameNumber) {
    auto small = makeTestPattern(16, 96, 25);  // the square's travel is 12 pixels: 3 frames of 4
    EXPECT_NE(frame(*small, 0), frame(*small, 300));
}

// Delivered into the rows of the frame before, only the moving parts are
// redrawn: whatever the order of the ticks, the rows must end as a frame
// rendered afresh, padding included.
TEST(TestPattern, DeliveringIntoTheSameRowsGivesTheRenderedFrame) {
    struct Case {
        int width, height;
        std::vector<uint32_t> ticks;
    } cases[] = {
        {768, 576, {0, 1, 2, 3, 3, 4, 100}},
        {768, 576, {50, 7, 186, 187, 188}},  // back, then across the end of the square's travel
        {642, 480, {0, 999999, 1000000, 1}},  // the counter past six digits
        {16, 96, {0, 1, 2, 3, 4, 300}},       // a square almost as wide as the frame
    };
    for (const Case& c : cases) {
        auto pattern = makeTestPattern(c.width, c.height, 25);
        std::vector<uint8_t> rows(pattern->frameBytes(), 0x55);
        for (uint32_t tick : c.ticks) {
            EXPECT_EQ(pattern->deliver(tick, rows), drivers::sources::Delivery::Frame);
            EXPECT_EQ(rows, frame(*pattern, tick)) << c.width << " x " << c.height << ", tick " << tick;
        }
        std::vector<uint8_t> other(pattern->frameBytes(), 0x55);
        pattern->deliver(5, other);
        EXPECT_EQ(other, frame(*pattern, 5)) << "new rows are rendered whole";
    }
}

TEST(TestPattern, DrawsTheBarsAcrossTheTopRowAndPadsRows) {
    auto ntsc = makeTestPattern(642, 480, 30);  // rows of 1926 bytes padded to 1928
    std::vector<uint8_t> rows = frame(*ntsc, 3);
    size_t stride = drivers::sources::rowStride(642), top = stride * 479;
    ASSERT_EQ(stride, 1928u);
    for (int bar = 0; bar < 8; ++bar) {
        size_t at = top + size_t(642 * bar / 8 + 10) * 3;
        // Blue, green, red in the bytes: read little-endian they make 0xRRGGBB.
        uint32_t rgb = uint32_t(rows[at]) | uint32_t(rows[at + 1]) << 8 | uint32_t(rows[at + 2]) << 16;
        EXPECT_EQ(rgb, kBarColours[bar]) << "bar " << bar;
    }
    EXPECT_EQ(rows[top + 1926], 0);
    EXPECT_EQ(rows[top + 1927], 0);
}

}  // namespace
