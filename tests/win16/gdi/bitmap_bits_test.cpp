// The DIB decoder, on small bitmaps made here byte by byte.
#include "gdi/bitmap_bits.h"

#include <string>
#include <vector>

#include "gdi_test.h"

namespace {

using win16::gdi::decodeDib;
using win16::gdi::Surface;

// Describes a bitmap for makeDib(). The cases fill it by position, so the order of the members
// matters. Each row needs at least width entries, and for the smaller depths an entry must be
// below 2 to the power of bits.
struct DibShape {
    bool core = false;  // BITMAPCOREHEADER instead of BITMAPINFOHEADER
    int width, height, bits;
    std::vector<COLORREF> table;
    std::vector<std::vector<unsigned>> rows;  // from the top: indices, or colours for 24 bits
    uint32_t compression = 0;
};

// Appends the low size bytes of value, lowest first: 40 in four bytes becomes 28 00 00 00.
void put(std::vector<uint8_t>& out, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Lays out a packed DIB as a resource holds it: header, colour table, then rows, with no file
// header in front. The refusal test patches the result at fixed offsets, so the order of the
// fields here must stay.
std::vector<uint8_t> makeDib(const DibShape& shape) {
    std::vector<uint8_t> dib;
    if (shape.core) {
        // The 12-byte core header has 16-bit sizes and no field for compression or table length,
        // so shape.compression has no effect with it.
        put(dib, 12, 4), put(dib, uint32_t(shape.width), 2), put(dib, uint32_t(shape.height), 2);
        put(dib, 1, 2), put(dib, uint32_t(shape.bits), 2);
    } else {
        // These fields fix the offsets patched later: height at 8, bits per pixel at 14,
        // compression at 16, and the number of colours at 32.
        put(dib, 40, 4), put(dib, uint32_t(shape.width), 4), put(dib, uint32_t(shape.height), 4);
        put(dib, 1, 2), put(dib, uint32_t(shape.bits), 2), put(dib, shape.compression, 4);
        put(dib, 0, 4), put(dib, 0, 4), put(dib, 0, 4), put(dib, uint32_t(shape.table.size()), 4), put(dib, 0, 4);
    }
    // Entries are blue, green, red. The fourth, unused byte exists only with the longer header, so
    // a table of 256 takes 768 or 1024 bytes.
    for (COLORREF c : shape.table) {
        dib.push_back(GetBValue(c)), dib.push_back(GetGValue(c)), dib.push_back(GetRValue(c));
        if (!shape.core) dib.push_back(0);
    }
    // Rows are padded to 32 bits: two pixels of 24 bits are 6 bytes and take 8, ten pixels of 1
    // bit take 4.
    size_t stride = (size_t(shape.width) * size_t(shape.bits) + 31) / 32 * 4;
    for (int r = int(shape.rows.size()) - 1; r >= 0; --r) {  // stored bottom-up
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < shape.width; ++x) {
            unsigned v = shape.rows[size_t(r)][size_t(x)];
            if (shape.bits == 24) {
                line[size_t(x) * 3] = GetBValue(v), line[size_t(x) * 3 + 1] = GetGValue(v), line[size_t(x) * 3 + 2] = GetRValue(v);
            } else {
                // The leftmost pixel sits in the highest bits. With 4 bits, pixel 0 is shifted by
                // 4 and pixel 1 by 0; with 1 bit, pixel 9 lands in byte 1, shifted by 6. Values
                // are merged with |=, which relies on the line starting as zeros.
                int perByte = 8 / shape.bits;
                line[size_t(x / perByte)] |= uint8_t(v << (8 - shape.bits * (1 + x % perByte)));
            }
        }
        dib.insert(dib.end(), line.begin(), line.end());
    }
    return dib;
}

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

TEST(DibDecoderTest, DecodesEveryDepthBottomUp) {
    // The filler differs from the colours under test, so a pixel looked up at a wrong index shows.
    std::vector<COLORREF> table16(16, RGB(1, 1, 1));
    table16[3] = kRed, table16[15] = kBlue;
    std::vector<COLORREF> table256(256, RGB(2, 2, 2));
    table256[200] = kRed, table256[7] = kBlue;
    struct Case {
        const char* what;
        DibShape shape;
        // Depth alone doesn't decide this: a 1-bit bitmap counts as monochrome when its table is
        // black and white, in either order, and one of red and blue decodes as colour.
        bool monochrome;
        std::vector<std::vector<COLORREF>> expected;
    } cases[] = {
        {"1 bit black, white", {false, 10, 2, 1, {0, kWhite}, {{0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 1, 1}}},
         true, {{0, kWhite, 0, 0, 0, 0, 0, 0, 0, kWhite}, {kWhite, 0, 0, 0, 0, 0, 0, 0, kWhite, kWhite}}},
        {"1 bit white, black", {false, 2, 2, 1, {kWhite, 0}, {{0, 1}, {1, 1}}}, true, {{kWhite, 0}, {0, 0}}},
        {"1 bit red, blue", {false, 2, 1, 1, {kRed, kBlue}, {{0, 1}}}, false, {{kRed, kBlue}}},
        {"4 bits", {false, 3, 2, 4, table16, {{3, 15, 0}, {15, 15, 3}}}, false,
         {{kRed, kBlue, RGB(1, 1, 1)}, {kBlue, kBlue, kRed}}},
        {"8 bits", {false, 2, 2, 8, table256, {{200, 7}, {0, 200}}}, false, {{kRed, kBlue}, {RGB(2, 2, 2), kRed}}},
        {"24 bits", {false, 2, 2, 24, {}, {{kRed, RGB(1, 2, 3)}, {kBlue, 0}}}, false, {{kRed, RGB(1, 2, 3)}, {kBlue, 0}}},
        // A table a 24-bit bitmap carries for palette devices lies before its bits.
        {"24 bits with a table", {false, 2, 1, 24, {kRed, kBlue}, {{kBlue, RGB(1, 2, 3)}}}, false, {{kBlue, RGB(1, 2, 3)}}},
        {"core header, 8 bits", {true, 3, 1, 8, table256, {{7, 200, 1}}}, false, {{kBlue, kRed, RGB(2, 2, 2)}}},
        {"core header, 1 bit", {true, 2, 1, 1, {0, kWhite}, {{1, 0}}}, true, {{kWhite, 0}}},
    };
    for (const Case& c : cases) {
        std::string why;
        std::vector<uint8_t> dib = makeDib(c.shape);
        auto surface = decodeDib(dib, &why);
        // Fatal, since the surface is used from here on; why carries the decoder's reason into the
        // output.
        ASSERT_TRUE(surface) << c.what << ": " << why;
        EXPECT_EQ(surface->monochrome, c.monochrome) << c.what;
        ASSERT_EQ(surface->width, c.shape.width) << c.what;
        ASSERT_EQ(surface->height, c.shape.height) << c.what;
        for (int y = 0; y < c.shape.height; ++y)
            for (int x = 0; x < c.shape.width; ++x)
                EXPECT_EQ(surface->at(x, y), c.expected[size_t(y)][size_t(x)]) << c.what << " at " << x << "," << y;
    }
}

TEST(DibDecoderTest, RefusesWhatItCannotRead) {
    // A plain 4 x 4 bitmap of 8 bits that each case below spoils in one way, so that a refusal has
    // a single cause.
    DibShape good{false, 4, 4, 8, std::vector<COLORREF>(256, 0), std::vector<std::vector<unsigned>>(4, std::vector<unsigned>(4, 0))};
    std::vector<uint8_t> cut = makeDib(good);
    // A row of four 8-bit pixels has no padding, so the byte taken away is a real pixel, the last
    // one of the top row.
    cut.resize(cut.size() - 1);
    DibShape rle = good;
    rle.compression = 1;
    std::vector<uint8_t> topDown = makeDib(good);
    // A negative height in this header means that rows are stored from the top.
    topDown[8] = 0xFC, topDown[9] = topDown[10] = topDown[11] = 0xFF;  // height -4
    std::vector<uint8_t> sixteen = makeDib(good);
    sixteen[14] = 16;
    std::vector<uint8_t> headerOnly = makeDib(good);
    // The header is complete but promises 256 colours and four rows, none of which follow.
    headerOnly.resize(40);
    std::vector<uint8_t> bigTable = makeDib(good);
    // The count 256 is stored from byte 32 as 00 01 00 00, so a 2 in its second byte makes it 512.
    bigTable[33] = 2;  // 512 colours for 8 bits
    struct Case {
        const char* what;
        std::vector<uint8_t> dib;
    } cases[] = {
        {"empty", {}},
        {"bits cut short", cut},
        {"compressed", makeDib(rle)},
        {"top-down", topDown},
        {"16 bits", sixteen},
        {"colour table too large", bigTable},
        {"header only", headerOnly},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(decodeDib(c.dib, &why)) << c.what;
        // A refusal must also say why.
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

}  // namespace
