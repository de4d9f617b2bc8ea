/*
 * Exercises BitBlt and StretchBlt between monochrome and colour bitmaps. Each test paints a source
 * Canvas, sets colours or a stretch mode on the two DCs, copies, and then reads the destination
 * back, usually as rows of characters where '#' is black and '.' is white. Beyond plain copies,
 * the tests cover refused arguments, overlapping copies and source rectangles that leave the
 * bitmap. Scaling is checked against a slow reference that lists the source pixels behind each
 * destination pixel.
 */
#include <random>
#include <vector>

#include "gdi_test.h"

namespace {

class BlitsTest : public GdiTest {};

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

TEST_F(BlitsTest, ColourToMonochromeMakesTheSourceBackgroundWhite) {
    // The destination starts black, so a white pixel in the result can only come from the copy.
    Canvas src(4, 1), dest(4, 1, true, RGB(0, 0, 0));
    SetPixel(src.dc, 0, 0, kRed);
    SetPixel(src.dc, 1, 0, kGreen);
    SetPixel(src.dc, 2, 0, RGB(255, 255, 255));
    SetPixel(src.dc, 3, 0, kGreen);
    // Pixels equal to this colour, 1 and 3, turn white; red and even white differ from it and turn
    // black, giving "#.#.".
    SetBkColor(src.dc, kGreen);
    ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dest.rows(), (Rows{"#.#."})) << "white that is not the background must become black";
}

TEST_F(BlitsTest, MonochromeToColourTakesTheDestinationsColours) {
    Canvas src(3, 1, true), dest(3, 1);
    // One black pixel between two white ones: black takes the destination's text colour, red, and
    // white takes its background colour, blue.
    SetPixel(src.dc, 1, 0, 0);
    SetTextColor(dest.dc, kRed);
    SetBkColor(dest.dc, kBlue);
    SetTextColor(src.dc, kGreen);  // the source's colours play no part
    ASSERT_TRUE(StretchBlt(dest.dc, 0, 0, 3, 1, src.dc, 0, 0, 3, 1, SRCCOPY));
    EXPECT_EQ(dest.rows({{kRed, 'r'}, {kBlue, 'b'}}), (Rows{"brb"}));
}

TEST_F(BlitsTest, OnlySourceCopyIsSupported) {
    Canvas src(2, 2), dest(2, 2);
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 2, 2, src.dc, 0, 0, 0x00EE0086));
    EXPECT_TRUE(traced("BitBlt: only SRCCOPY is supported, not 0x00EE0086"));
    // A negative destination width is refused rather than mirrored, and the next two calls show
    // the same refusal for an empty source width and for a handle that is no DC.
    EXPECT_FALSE(StretchBlt(dest.dc, 0, 0, -2, 2, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(dest.dc, 0, 0, 2, 2, src.dc, 0, 0, 0, 2, SRCCOPY));
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 2, 2, 0x7777, 0, 0, SRCCOPY));
}

TEST_F(BlitsTest, ACopyWithinOneBitmapReadsTheOriginal) {
    Canvas canvas(5, 1);
    SetPixel(canvas.dc, 0, 0, 0);
    SetPixel(canvas.dc, 1, 0, kRed);
    // Source columns 0 to 3 overlap destination columns 1 to 4. Copying left to right in place
    // would read pixels it had just written and smear the first black one across the row.
    ASSERT_TRUE(BitBlt(canvas.dc, 1, 0, 4, 1, canvas.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.rows({{kRed, 'r'}}), (Rows{"##r.."}));
}

TEST_F(BlitsTest, SourcePixelsOffTheSourceLeaveTheDestinationAlone) {
    Canvas src(2, 1, false, RGB(0, 0, 0)), dest(4, 1);
    // Destination column d reads source column d - 1, so columns 0 and 3 ask for -1 and 2, which
    // do not exist. They stay white, and the call still succeeds.
    ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 4, 1, src.dc, -1, 0, SRCCOPY));
    EXPECT_EQ(dest.rows(), (Rows{".##."}));
}

// The naive rule, per axis: shrinking, destination d takes every source s with
// ceil((s + 1) * D / S) - 1 == d; growing (or COLORONCOLOR), the one source
// floor(d * S / D).
std::vector<std::vector<int>> reference(int from, int to, bool merge) {
    std::vector<std::vector<int>> taken(static_cast<size_t>(to));
    if (merge && from >= to) {
        // Adding from - 1 before dividing makes the integer division round up. From 5 to 2,
        // sources 0 and 1 go to destination 0 and sources 2, 3 and 4 to destination 1. Since from
        // >= to, no destination is left without a source.
        for (int s = 0; s < from; ++s) taken[size_t(((s + 1) * to + from - 1) / from - 1)].push_back(s);
    } else {
        // Integer division rounds down: from 2 to 5 the sources are 0, 0, 0, 1, 1, and from 5 to 2
        // without merging they are 0 and 2.
        for (int d = 0; d < to; ++d) taken[size_t(d)].push_back(d * from / to);
    }
    return taken;
}

TEST_F(BlitsTest, StretchingMatchesANaiveReference) {
    // The fixed seed gives the same sizes and pixels in every run, so the round number in a
    // failure message is enough to reproduce it.
    std::mt19937 random(3010);
    // White and black must stay first, because a monochrome source draws from the first two
    // entries only.
    const COLORREF palette[] = {RGB(255, 255, 255), 0, kRed, kGreen, RGB(0, 255, 255), RGB(255, 0, 255)};
    for (int round = 0; round < 120; ++round) {
        // The two flags are never both true. Out of eight rounds, two have a monochrome source,
        // three a monochrome destination and three are colour to colour; the mode repeats every
        // three rounds, so 24 rounds meet every pairing.
        bool srcMono = round % 4 == 1, destMono = round % 4 == 2 || round % 8 == 3;
        int16_t mode = round % 3 == 0 ? COLORONCOLOR : round % 3 == 1 ? BLACKONWHITE : WHITEONBLACK;
        int16_t sw = int16_t(1 + random() % 20), sh = int16_t(1 + random() % 20);
        int16_t dw = int16_t(1 + random() % 20), dh = int16_t(1 + random() % 20);
        // The source rectangle starts at (1, 2) and the destination rectangle at (2, 1), so
        // swapped or dropped offsets show up. The spare destination pixels must survive the copy.
        Canvas src(int16_t(sw + 1), int16_t(sh + 2), srcMono), dest(int16_t(dw + 3), int16_t(dh + 1), destMono, kBlue);
        for (int16_t y = 0; y < src.height; ++y)
            for (int16_t x = 0; x < src.width; ++x) SetPixel(src.dc, x, y, palette[random() % (srcMono ? 2 : 6)]);
        SetStretchBltMode(dest.dc, mode);
        SetBkColor(src.dc, kRed);
        SetTextColor(dest.dc, kGreen);
        SetBkColor(dest.dc, RGB(255, 0, 255));
        // Read back instead of assumed blue, because a monochrome destination cannot hold blue.
        std::vector<COLORREF> before;
        for (int16_t y = 0; y < dest.height; ++y)
            for (int16_t x = 0; x < dest.width; ++x) before.push_back(GetPixel(dest.dc, x, y));
        ASSERT_TRUE(StretchBlt(dest.dc, 2, 1, dw, dh, src.dc, 1, 2, sw, sh, SRCCOPY));

        bool merge = mode != COLORONCOLOR;
        auto columns = reference(sw, dw, merge), rows = reference(sh, dh, merge);
        for (int16_t y = 0; y < dest.height; ++y)
            for (int16_t x = 0; x < dest.width; ++x) {
                COLORREF want = before[size_t(y * dest.width + x)];
                int dx = x - 2, dy = y - 1;
                if (dx >= 0 && dx < dw && dy >= 0 && dy < dh) {
                    // The start value is neutral for the operation that follows: 0 for OR, all
                    // ones for AND. With a single source pixel, as in COLORONCOLOR, the result is
                    // that pixel.
                    COLORREF merged = mode == WHITEONBLACK ? 0 : 0xFFFFFF;
                    for (int sy : rows[size_t(dy)])
                        for (int sx : columns[size_t(dx)]) {
                            COLORREF p = GetPixel(src.dc, int16_t(1 + sx), int16_t(2 + sy));
                            merged = mode == WHITEONBLACK ? merged | p : merged & p;
                        }
                    // Conversion comes after merging. Red AND white is red, the source background,
                    // so that group becomes white on a monochrome destination; converting first
                    // would have merged a white with a black.
                    if (srcMono && !destMono) want = merged == 0 ? kGreen : RGB(255, 0, 255);
                    else if (!srcMono && destMono) want = merged == kRed ? RGB(255, 255, 255) : 0;
                    else want = merged;
                }
                ASSERT_EQ(GetPixel(dest.dc, x, y), want)
                    << "round " << round << ": " << sw << "x" << sh << " to " << dw << "x" << dh << ", mode " << mode
                    << (srcMono ? ", mono source" : "") << (destMono ? ", mono destination" : "") << ", at " << x
                    << "," << y;
            }
    }
}

TEST_F(BlitsTest, ShrinkingKeepsBlackLinesUnlessColourOnColour) {
    struct Case {
        int16_t mode;
        // The source is ".#.#" and each destination pixel covers one white and one black. AND
        // keeps the black, OR keeps the white, and COLORONCOLOR takes only columns 0 and 2, both
        // white.
        Rows expected;
    } cases[] = {{BLACKONWHITE, {"##"}}, {COLORONCOLOR, {".."}}, {WHITEONBLACK, {".."}}};
    for (const Case& c : cases) {
        Canvas src(4, 1, true), dest(2, 1, true);
        SetPixel(src.dc, 1, 0, 0);
        SetPixel(src.dc, 3, 0, 0);
        SetStretchBltMode(dest.dc, c.mode);
        StretchBlt(dest.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
        EXPECT_EQ(dest.rows(), c.expected) << "mode " << c.mode;
    }
}

}  // namespace
