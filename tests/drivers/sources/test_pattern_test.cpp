#include "sources/test_pattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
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

// A device repaints at a tick only where the pattern says the frames differ:
// every pixel that differs must lie inside it.
TEST(TestPattern, FramesDifferOnlyWhereItSays) {
    struct Case {
        int width, height;
        uint32_t shown, next;
    } cases[] = {
        {768, 576, 0, 1}, {768, 576, 3, 100}, {768, 576, 186, 187}, {642, 480, 999999, 1000000}, {16, 96, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.shown) +
                     " to " + std::to_string(c.next));
        auto pattern = makeTestPattern(c.width, c.height, 25);
        std::optional<RECT> change = pattern->changeBetween(c.shown, c.next);
        ASSERT_TRUE(change);
        std::vector<uint8_t> a = frame(*pattern, c.shown), b = frame(*pattern, c.next);
        const size_t stride = drivers::sources::rowStride(c.width);
        int outside = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const size_t at = size_t(c.height - 1 - y) * stride + size_t(x) * 3;  // rows from the bottom
                const bool differs = std::memcmp(&a[at], &b[at], 3) != 0;
                const bool inside = x >= change->left && x < change->right && y >= change->top && y < change->bottom;
                outside += differs && !inside;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_FALSE(IsRectEmpty(&*change));
    }
    auto pal = makeTestPattern(768, 576, 25);
    std::optional<RECT> same = pal->changeBetween(7, 7);
    ASSERT_TRUE(same);
    EXPECT_TRUE(IsRectEmpty(&*same)) << "a frame shown again changes nothing";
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
