/*
 * Checks the BMP encoder, decoder and header reader against bytes laid out by hand. Most decoder
 * cases start from the encoder's own 2 x 2 file and change single fields at their fixed offsets,
 * so the encoder test, which compares each header byte, is what the others rest on. The core
 * header is built separately, and the colour table cases hand over a bare header without the 14
 * bytes of the file header.
 */
#include "qm5/bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace bmp = qm5::bmp;

// Two rows of two pixels, bottom-up B, G, R, padded to 8 bytes a row.
const std::vector<uint8_t> kTwoByTwo = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};

// Copying the bytes allows any offset, aligned or not, but stores them in the machine's own order;
// BMP fields are little-endian, so the tests presume such a machine.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }

// The same image with a core header, so a reader has to tell the forms apart.
std::vector<uint8_t> coreTwoByTwo() {
    // 14 bytes of file header, 12 of core header and 16 of rows make 42, with the rows starting at
    // 14 + 12 = 26.
    std::vector<uint8_t> f(14 + 12 + kTwoByTwo.size(), 0);
    f[0] = 'B', f[1] = 'M';
    put32(f, 2, uint32_t(f.size()));
    put32(f, 10, 26);
    put32(f, 14, 12);
    // A core header holds width and height in 16 bits each, where the info header uses 32, so
    // planes and bit count lie at 22 and 24 instead of 26 and 28.
    put16(f, 18, 2), put16(f, 20, 2), put16(f, 22, 1), put16(f, 24, 24);
    std::copy(kTwoByTwo.begin(), kTwoByTwo.end(), f.begin() + 26);
    return f;
}

TEST(Bmp, Encode24WritesAnInfoHeaderAndTheRowsAsGiven) {
    // The file size 70 is 54 bytes of headers plus 16 of rows. The resolution bytes 0x13, 0x0B
    // make 0x0B13 = 2835 pixels per metre, which is 72 dpi.
    const std::vector<uint8_t> expected = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                             // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,  //
        0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                 // 72 dpi, no table
    };
    std::vector<uint8_t> file = bmp::encode24(2, 2, kTwoByTwo);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 54), expected);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()), kTwoByTwo);
    EXPECT_EQ(bmp::headers24(2, 2), expected);
}

TEST(Bmp, Decode24ReadsEitherFormInEitherOrder) {
    std::vector<uint8_t> topDown = bmp::encode24(2, 2, kTwoByTwo);
    // A negative height marks rows stored from the top down. The stored bytes stay as they are, so
    // the decoder, which gives rows bottom-up, has to return them in the opposite order.
    put32(topDown, 22, uint32_t(-2));
    std::vector<uint8_t> gap = bmp::encode24(2, 2, kTwoByTwo);
    // Six filler bytes move the rows from 54 to 60; a decoder that ignored the offset field at 10
    // would read 0xEE as pixels.
    gap.insert(gap.begin() + 54, 6, 0xEE);
    put32(gap, 10, 60);
    const std::vector<uint8_t> swapped = {7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint8_t> rows;
    } cases[] = {
        {"info header", bmp::encode24(2, 2, kTwoByTwo), kTwoByTwo},
        {"core header", coreTwoByTwo(), kTwoByTwo},
        {"top-down", topDown, swapped},
        {"a gap before the rows", gap, kTwoByTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto image = bmp::decode24(c.file, 100, &why);
        ASSERT_TRUE(image) << why;
        EXPECT_EQ(image->width, 2);
        EXPECT_EQ(image->height, 2);
        EXPECT_EQ(std::vector<uint8_t>(image->rows.begin(), image->rows.end()), c.rows);
    }
}

TEST(Bmp, Decode24RefusesWhatItCannotReadWithAReason) {
    // Each case gets a fresh valid file with one thing changed, so the reason reported can come
    // from that change alone.
    auto spoilt = [](auto spoil) {
        std::vector<uint8_t> f = bmp::encode24(2, 2, kTwoByTwo);
        spoil(f);
        return f;
    };
    // The reason is looked for as a part of the message. The case of the later header also grows
    // the file to 200 bytes, more than the 14 + 124 its headers take, so that it is not refused as
    // cut short.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a bitmap file"},
        {"no signature", spoilt([](auto& f) { f[0] = 'X'; }), "not a bitmap file"},
        {"odd header", spoilt([](auto& f) { put32(f, 14, 20); }), "unknown bitmap header size 20"},
        {"later header", spoilt([](auto& f) { put32(f, 14, 124); f.resize(200); }), "header of 124 bytes"},
        {"header cut", spoilt([](auto& f) { f.resize(40); }), "bitmap header is cut short"},
        {"8 bits", spoilt([](auto& f) { f[28] = 8; }), "8 bits per pixel"},
        {"compressed", spoilt([](auto& f) { f[30] = 1; }), "compressed or multi-plane"},
        {"two planes", spoilt([](auto& f) { f[26] = 2; }), "compressed or multi-plane"},
        {"too wide", spoilt([](auto& f) { put32(f, 18, 101); }), "image size 101 x 2 is out of range (1 to 100)"},
        {"no width", spoilt([](auto& f) { put32(f, 18, 0); }), "out of range"},
        {"rows cut", spoilt([](auto& f) { f.pop_back(); }), "cut short"},
        {"rows inside the header", spoilt([](auto& f) { put32(f, 10, 50); }), "misplaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(bmp::decode24(c.file, 100, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// A header that is 40 bytes followed by a colour table of `used` entries.
std::vector<uint8_t> infoHeader(uint16_t bitCount, uint32_t used) {
    // Offsets count from the start of the DIB header: the bit count is at 14 here but at 28 in a
    // whole file.
    std::vector<uint8_t> h(40, 0);
    put32(h, 0, 40), put32(h, 4, 3), put32(h, 8, 5), put16(h, 12, 1), put16(h, 14, bitCount), put32(h, 32, used);
    return h;
}

TEST(Bmp, DibHeaderCountsTheColourTableOfEveryDepth) {
    std::vector<uint8_t> core(12, 0);
    // A core table has three bytes an entry and no count field, so 8 bits give 256 * 3 = 768
    // bytes; info headers and later ones use four, so 16 entries take 64.
    put32(core, 0, 12), put16(core, 4, 3), put16(core, 6, 5), put16(core, 8, 1), put16(core, 10, 8);
    std::vector<uint8_t> v5 = infoHeader(4, 0);
    put32(v5, 0, 124);
    v5.resize(124);
    struct Case {
        const char* what;
        std::vector<uint8_t> header;
        uint32_t colours;
        size_t tableBytes;
    } cases[] = {
        {"core, 8 bits", core, 256, 768},
        {"info, 1 bit", infoHeader(1, 0), 2, 8},
        {"info, 8 bits, 16 used", infoHeader(8, 16), 16, 64},
        {"info, 24 bits", infoHeader(24, 0), 0, 0},
        // A deeper bitmap's table is optional, yet it stands before the rows.
        {"info, 24 bits with a table", infoHeader(24, 2), 2, 8},
        {"later version, 4 bits", v5, 16, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto h = bmp::readDibHeader(c.header, &why);
        ASSERT_TRUE(h) << why;
        EXPECT_EQ(h->width, 3);
        EXPECT_EQ(h->height, 5);
        EXPECT_EQ(h->planes, 1);
        EXPECT_EQ(h->colourCount, c.colours);
        EXPECT_EQ(h->tableBytes(), c.tableBytes);
    }

    std::string why;
    // Eight bits can number 256 colours, so 257 is the smallest count that must be refused.
    EXPECT_FALSE(bmp::readDibHeader(infoHeader(8, 257), &why));
    EXPECT_EQ(why, "colour table larger than the bit count allows");
}

}  // namespace
