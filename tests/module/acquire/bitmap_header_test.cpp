/*
 * Feeds the header accessors hand-made info and core headers and compares bit count, width,
 * height, colour count and palette size with a table of expected values. The headers are byte
 * arrays filled field by field, so a test controls precisely what stands at each offset. A second
 * test hands over a shorter buffer to pin down how far the accessors read.
 */
#include "acquire/bitmap_header.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Header = std::array<BYTE, dibHeaderBufferSize>;

// Writes the low byte first, as bitmap files store numbers; put32 builds on it with the low half
// first.
void put16(Header& h, int offset, uint32_t v) {
    h[offset] = BYTE(v);
    h[offset + 1] = BYTE(v >> 8);
}
void put32(Header& h, int offset, uint32_t v) {
    put16(h, offset, v & 0xFFFF);
    put16(h, offset + 2, v >> 16);
}

// Unused bytes hold a pattern, so that a field read from the wrong form shows.
Header info(int32_t width, int32_t height, uint16_t bitCount, uint32_t clrUsed, uint32_t size = 40) {
    Header h;
    h.fill(0xA5);
    put32(h, 0, size);
    put32(h, 4, uint32_t(width));
    put32(h, 8, uint32_t(height));
    put16(h, 14, bitCount);
    put32(h, 32, clrUsed);
    return h;
}
// The core form has 16-bit sizes at 4 and 6, the plane count at 8 and the bit count at 10, where
// an info header still holds its height.
Header core(uint16_t width, uint16_t height, uint16_t bitCount) {
    Header h;
    h.fill(0xA5);
    put32(h, 0, 12);
    put16(h, 4, width);
    put16(h, 6, height);
    put16(h, 8, 1);
    put16(h, 10, bitCount);
    return h;
}

struct AccessorCase {
    const char* name;
    Header header;
    WORD bitCount;
    WORD width;
    WORD height;
    WORD colorCount;
    WORD paletteSize;
};

// A header whose size field is 40 in its low half only is read with the core offsets.
Header fortyInTheLowHalf() {
    // The core offsets find width 127 at 4, height 33 at 6 and 4 bits at 10. That makes 16 colours
    // of 3 bytes, 48 in all, where the info form would give 8 bits and 256 colours.
    Header h = info(127, 64, 8, 0, 0x00010028);
    put16(h, 6, 33);
    put16(h, 10, 4);
    return h;
}

// The low half of biClrUsed is the colour count unless it is 0; then 1, 4 and 8 bits give 2, 16
// and 256 colours and other depths none. An entry takes 4 bytes after an info header and 3 after a
// core one, so 256 colours make 1024 or 768 bytes.
const AccessorCase accessorCases[] = {
    {"info 24 bits, no table", info(127, 64, 24, 0), 24, 127, 64, 0, 0},
    {"info 24 bits, 256 colours", info(127, 64, 24, 256), 24, 127, 64, 256, 1024},
    {"info 8 bits, 16 colours", info(8, 2, 8, 16), 8, 8, 2, 16, 64},
    {"info 8 bits, no biClrUsed", info(8, 2, 8, 0), 8, 8, 2, 256, 1024},
    {"info 4 bits", info(8, 2, 4, 0), 4, 8, 2, 16, 64},
    {"info 1 bit", info(8, 2, 1, 0), 1, 8, 2, 2, 8},
    {"core 8 bits", core(5, 7, 8), 8, 5, 7, 256, 768},
    {"core 4 bits", core(5, 7, 4), 4, 5, 7, 16, 48},
    {"core 1 bit", core(5, 7, 1), 1, 5, 7, 2, 6},
    {"info 2 bits", info(1, 1, 2, 0), 2, 1, 1, 0, 0},
    {"info 16 bits", info(1, 1, 16, 0), 16, 1, 1, 0, 0},
    {"info 32 bits", info(1, 1, 32, 0), 32, 1, 1, 0, 0},
    {"core 2 bits", core(1, 1, 2), 2, 1, 1, 0, 0},
    {"core 16 bits", core(1, 1, 16), 16, 1, 1, 0, 0},
    {"core 24 bits", core(1, 1, 24), 24, 1, 1, 0, 0},
    {"core 32 bits", core(1, 1, 32), 32, 1, 1, 0, 0},
    {"biClrUsed 65536 counts as absent", info(1, 1, 8, 65536), 8, 1, 1, 256, 1024},
    {"size 40 with a high half", fortyInTheLowHalf(), 4, 127, 33, 16, 48},
    {"640 x 480", info(640, 480, 24, 0), 24, 640, 480, 0, 0},
    {"top-down 640 x 480", info(640, -480, 24, 0), 24, 640, WORD(-480), 0, 0},
    {"widths keep their low half", info(0x12345, 0x10002, 24, 0), 24, 0x2345, 2, 0, 0},
    // A table too large for a 16-bit size saturates rather than wrapping to a
    // small one (16384 entries would wrap to 0).
    {"16383 colours", info(1, 1, 24, 16383), 24, 1, 1, 16383, 65532},
    {"16384 colours", info(1, 1, 24, 16384), 24, 1, 1, 16384, 0xFFFF},
    {"65535 colours", info(1, 1, 24, 65535), 24, 1, 1, 65535, 0xFFFF},
    {"biClrUsed with both halves", info(1, 1, 24, 0x00030010), 24, 1, 1, 16, 64},
};

TEST(BitmapHeaderTest, AccessorsReadEachFormAtItsOffsets) {
    for (const AccessorCase& c : accessorCases) {
        SCOPED_TRACE(c.name);
        const Header before = c.header;
        // Set to a value no case expects before each call, so an accessor that returns 0 without
        // storing a result is noticed.
        WORD value = 0x5555;
        EXPECT_EQ(GetDibBitCount(c.header.data(), &value), 0);
        EXPECT_EQ(value, c.bitCount);
        value = 0x5555;
        EXPECT_EQ(GetDibWidth(c.header.data(), &value), 0);
        EXPECT_EQ(value, c.width);
        value = 0x5555;
        EXPECT_EQ(GetDibHeight(c.header.data(), &value), 0);
        EXPECT_EQ(value, c.height);
        value = 0x5555;
        EXPECT_EQ(GetDibColorCount(c.header.data(), &value), 0);
        EXPECT_EQ(value, c.colorCount);
        value = 0x5555;
        EXPECT_EQ(GetDibPaletteSize(c.header.data(), &value), 0);
        EXPECT_EQ(value, c.paletteSize);
        // The accessors must leave the header as it was.
        EXPECT_EQ(c.header, before);
    }
}

// The accessors read no byte from 36 on: a buffer that ends there is enough.
TEST(BitmapHeaderTest, ReadsNothingPastOffset35) {
    // The last field needed is biClrUsed in bytes 32 to 35: its 16 entries of 4 bytes give the 64
    // expected below. The height is 64 as well.
    const Header full = info(127, 64, 8, 16);
    std::array<BYTE, 36> shortBuffer;
    std::copy(full.begin(), full.begin() + 36, shortBuffer.begin());
    WORD value = 0;
    GetDibPaletteSize(shortBuffer.data(), &value);
    EXPECT_EQ(value, 64);
    GetDibHeight(shortBuffer.data(), &value);
    EXPECT_EQ(value, 64);
}

}  // namespace
