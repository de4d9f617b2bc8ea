#include <cstring>
#include <vector>

#include "gdi_test.h"

namespace {

class DibBlitsTest : public GdiTest {};

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
const std::map<COLORREF, char> kLegend = {{kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}};

// A BITMAPINFO with room for a colour table.
struct Info {
    BITMAPINFOHEADER header{};
    RGBQUAD colours[256]{};
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

Info info24(LONG width, LONG height) {
    Info i;
    i.header.biSize = sizeof(BITMAPINFOHEADER);
    i.header.biWidth = width;
    i.header.biHeight = height;
    i.header.biPlanes = 1;
    i.header.biBitCount = 24;
    return i;
}

// 3 x 2, bottom row first: r g b / g b r (top row). Rows of 9 bytes padded to 12.
const std::vector<uint8_t> kBottomUp = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
                                        0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0};
const Rows kPicture = {"gbr", "rgb"};

TEST_F(DibBlitsTest, DrawsRowsBottomUpOrTopDownAlike) {
    std::vector<uint8_t> topDown(kBottomUp.begin() + 12, kBottomUp.end());
    topDown.insert(topDown.end(), kBottomUp.begin(), kBottomUp.begin() + 12);
    struct Case {
        const char* name;
        LONG height;
        const std::vector<uint8_t>* bits;
        DWORD clrUsed;  // a table a 24-bit DIB may carry for palette devices, and nothing to its pixels
    } cases[] = {{"bottom-up", 2, &kBottomUp, 0}, {"top-down", -2, &topDown, 0}, {"with a table", 2, &kBottomUp, 2}};
    for (const Case& c : cases) {
        Canvas canvas(3, 2);
        Info i = info24(3, c.height);
        i.header.biClrUsed = c.clrUsed;
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 3, 2, 0, 0, 0, 2, c.bits->data(), i.get(), DIB_RGB_COLORS), 2)
            << c.name;
        EXPECT_EQ(canvas.rows(kLegend), kPicture) << c.name;
    }
}

// The source rectangle's corner is counted from the bottom; rows not given and
// pixels off the DIB leave the DC alone.
TEST_F(DibBlitsTest, TakesTheSourceRectangleAndOnlyTheRowsGiven) {
    Info i = info24(3, 2);
    struct Case {
        int16_t x, y, width, height, srcX, srcY;
        UINT startScan, numScans;
        size_t firstByte;
        Rows expected;
    } cases[] = {
        {1, 1, 2, 1, 1, 0, 0, 2, 0, {".....", ".gb..", "....."}},   // the bottom row's right part
        {0, 0, 3, 2, 0, 0, 1, 1, 12, {"gbr..", ".....", "....."}},  // only the top row given
        {3, 0, 3, 2, 1, 0, 0, 2, 0, {"...br", "...gb", "....."}},   // a column off the DIB
        {-1, -1, 3, 2, 0, 0, 0, 2, 0, {"gb...", ".....", "....."}},  // clipped by the DC
    };
    for (const Case& c : cases) {
        Canvas canvas(5, 3);
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc, c.x, c.y, c.width, c.height, c.srcX, c.srcY, c.startScan, c.numScans,
                                    kBottomUp.data() + c.firstByte, i.get(), DIB_RGB_COLORS),
                  int16_t(c.numScans));
        EXPECT_EQ(canvas.rows(kLegend), c.expected) << "at " << c.x << "," << c.y << " from " << c.srcX << ","
                                                    << c.srcY << " scans " << c.startScan << "+" << c.numScans;
    }
}

TEST_F(DibBlitsTest, MapsIndexedPixelsThroughTheColourTable) {
    Info i = info24(4, 1);
    i.header.biBitCount = 8;
    i.header.biClrUsed = 3;
    i.colours[0] = RGBQUAD{255, 0, 0, 0};  // blue
    i.colours[1] = RGBQUAD{0, 0, 255, 0};  // red
    i.colours[2] = RGBQUAD{0, 255, 0, 0};  // green
    const uint8_t bits[4] = {1, 2, 0, 1};
    Canvas canvas(4, 1);
    ASSERT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 4, 1, 0, 0, 0, 1, bits, i.get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(canvas.rows(kLegend), (Rows{"rgbr"}));

    // The core form: 12-byte header, 3-byte colour entries.
    uint8_t core[12 + 6] = {12, 0, 0, 0, 4, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 255, 255, 255};
    const uint8_t mono[4] = {0x50, 0, 0, 0};  // .#.# read as 0 1 0 1
    Canvas second(4, 1);
    ASSERT_EQ(SetDIBitsToDevice(second.dc, 0, 0, 4, 1, 0, 0, 0, 1, mono, reinterpret_cast<const BITMAPINFO*>(core),
                                DIB_RGB_COLORS),
              1);
    EXPECT_EQ(second.rows(), (Rows{"#.#."}));
}

TEST_F(DibBlitsTest, RefusesWhatItCannotDraw) {
    Canvas canvas(3, 2);
    Info good = info24(3, 2), compressed = good, v5 = good, deep = good, bigTable = good;
    compressed.header.biCompression = 1;
    bigTable.header.biClrUsed = 257;  // more than any palette holds
    v5.header.biSize = 124;
    deep.header.biBitCount = 32;
    struct Case {
        HDC dc;
        const Info* info;
        UINT colorUse;
        const char* trace;
    } cases[] = {
        {canvas.dc, &good, DIB_PAL_COLORS, "only DIB_RGB_COLORS"},
        {canvas.dc, &compressed, DIB_RGB_COLORS, "compressed"},
        {canvas.dc, &v5, DIB_RGB_COLORS, "header size 124"},
        {canvas.dc, &deep, DIB_RGB_COLORS, "unsupported bit count"},
        {canvas.dc, &bigTable, DIB_RGB_COLORS, "colour table too large"},
        {0x7777, &good, DIB_RGB_COLORS, "invalid HDC"},
    };
    for (const Case& c : cases) {
        wt::clearTrace();
        EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 3, 2, 0, 0, 0, 2, kBottomUp.data(), c.info->get(), c.colorUse), 0);
        EXPECT_TRUE(traced(c.trace)) << c.trace;
    }
    EXPECT_EQ(canvas.rows(), (Rows{"...", "..."})) << "a refused call drew";
}

}  // namespace
