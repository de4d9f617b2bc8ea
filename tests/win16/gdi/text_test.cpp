/*
 * Measures and draws text through memory DCs and compares the results with font metrics, with
 * hand-counted lines or with a second drawing. Drawing tests mostly paint on a white Canvas and
 * reduce it with inkOf to the box and the count of pixels that differ from the background. Widths
 * depend on the font selected in the DC, so widthOf is asked on a DC with the same font as the
 * drawing. A font is taken out of its DC before it is deleted.
 */
#include <cstring>
#include <string>

#include "gdi_test.h"

namespace {

class TextTest : public GdiTest {};

int16_t widthOf(HDC dc, const char* text) { return int16_t(LOWORD(GetTextExtent(dc, text, int16_t(std::strlen(text))))); }

// The columns and rows holding ink (not the background) on a canvas.
struct Ink {
    // The limits start inside out: the first pixel sets all four, and a blank canvas keeps count 0
    // and right -1. Right and bottom are exclusive, so a lone pixel at (3,4) gives (3,4)-(4,5).
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
};
Ink inkOf(const Canvas& canvas, COLORREF background = RGB(255, 255, 255)) {
    Ink ink;
    for (int16_t y = 0; y < canvas.height; ++y)
        for (int16_t x = 0; x < canvas.width; ++x)
            if (GetPixel(canvas.dc, x, y) != background) {
                ink.left = std::min<int>(ink.left, x), ink.right = std::max<int>(ink.right, x + 1);
                ink.top = std::min<int>(ink.top, y), ink.bottom = std::max<int>(ink.bottom, y + 1);
                ++ink.count;
            }
    return ink;
}

TEST_F(TextTest, AFreshDcMeasuresWithTheSystemFont) {
    HDC dc = CreateCompatibleDC(0);
    TEXTMETRIC tm;
    // Filled with 0x55 so that a field left unwritten cannot pass for a right value.
    std::memset(&tm, 0x55, sizeof tm);
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(field(tm.tmHeight), 16);
    EXPECT_EQ(field(tm.tmWeight), FW_BOLD);
    DWORD extent = GetTextExtent(dc, "Hello", 5);
    EXPECT_EQ(HIWORD(extent), 16);
    EXPECT_GT(LOWORD(extent), 10);
    EXPECT_EQ(LOWORD(GetTextExtent(dc, "Hello", 0)), 0);
    EXPECT_EQ(GetTextExtent(dc, "Hello", -1), 0u);
    DeleteDC(dc);
}

TEST_F(TextTest, CreateFontKeepsTheLogfontAndCutsLongNames) {
    HFONT font = CreateFont(-22, 0, 0, 0, FW_NORMAL, 1, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_ROMAN,
                            "Times New Roman With A Name Far Too Long");
    LOGFONT log;
    std::memset(&log, 0x55, sizeof log);
    ASSERT_EQ(GetObject(font, sizeof log, &log), int(sizeof log));
    EXPECT_EQ(field(log.lfHeight), -22);
    EXPECT_EQ(field(log.lfWeight), FW_NORMAL);
    EXPECT_EQ(field(log.lfItalic), 1);
    EXPECT_EQ(field(log.lfPitchAndFamily), VARIABLE_PITCH | FF_ROMAN);
    // The field has 32 places and the last must hold the terminating zero, so 31 characters are
    // kept.
    EXPECT_EQ(std::string(log.lfFaceName), std::string("Times New Roman With A Name Far Too Long").substr(0, 31));

    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_GT(field(tm.tmHeight), 22) << "a negative height is the character height, without the internal leading";
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    EXPECT_EQ(CreateFontIndirect(nullptr), 0);
}

TEST_F(TextTest, OpaqueTextFillsItsCellTransparentTextOnlyInks) {
    HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    struct Case {
        int16_t mode;
        const char* text;
    } cases[] = {{OPAQUE, "  "}, {TRANSPARENT, "  "}, {OPAQUE, "Hi"}, {TRANSPARENT, "Hi"}};
    for (const Case& c : cases) {
        Canvas canvas(40, 30);
        SelectObject(canvas.dc, font);
        SetBkMode(canvas.dc, c.mode);
        SetBkColor(canvas.dc, RGB(255, 0, 0));
        SetTextColor(canvas.dc, RGB(0, 0, 255));
        TEXTMETRIC tm;
        GetTextMetrics(canvas.dc, &tm);
        int width = widthOf(canvas.dc, c.text);
        ASSERT_TRUE(TextOut(canvas.dc, 3, 4, c.text, int16_t(std::strlen(c.text))));
        Ink ink = inkOf(canvas);
        std::string what = std::string(c.mode == OPAQUE ? "opaque" : "transparent") + " \"" + c.text + "\"";
        // Opaque mode must paint the whole cell, even for spaces; an ink count equal to width
        // times height means that no white pixel is left inside the box.
        if (c.mode == OPAQUE) {
            EXPECT_EQ(ink.left, 3) << what;
            EXPECT_EQ(ink.top, 4) << what;
            EXPECT_EQ(ink.right, 3 + width) << what;
            EXPECT_EQ(ink.bottom, 4 + tm.tmHeight) << what;
            EXPECT_EQ(ink.count, width * tm.tmHeight) << what;
        } else if (c.text[0] == ' ') {
            EXPECT_EQ(ink.count, 0) << what;
        } else {
            EXPECT_GT(ink.count, 10) << what;
            EXPECT_GE(ink.left, 3) << what;
            EXPECT_LE(ink.bottom, 4 + tm.tmHeight) << what;
            EXPECT_EQ(GetPixel(canvas.dc, 3, 4), RGB(255, 255, 255)) << what << ": background painted";
        }
        // The font is shared by the four cases, so it leaves this DC here but is deleted after the
        // loop.
        SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    }
    DeleteObject(font);
}

TEST_F(TextTest, DrawTextMeasuresLinesWordsAndPrefixes) {
    HDC dc = CreateCompatibleDC(0);
    int16_t h = 16;  // the system font's cell
    int16_t wrapWidth = widthOf(dc, "aa bb");
    // In the second case LF, CR LF and a lone CR each end one line, so four lines make 4 * 16 = 64
    // rows and the widest, bbb, sets the width. wrapWidth is just enough for "aa bb", which sends
    // cc to a second line. A word wider than the rectangle is not split: "enormous" keeps its full
    // width in a rectangle 3 wide. Empty text still takes one line.
    struct Case {
        const char* text;
        UINT format;
        int16_t rectWidth;
        int16_t width, height;
    } cases[] = {
        {"Hello", DT_SINGLELINE, 500, widthOf(dc, "Hello"), h},
        {"a\nbbb\r\ncc\rd", 0, 500, widthOf(dc, "bbb"), int16_t(4 * h)},
        {"aa bb cc", DT_WORDBREAK, wrapWidth, wrapWidth, int16_t(2 * h)},
        {"aa bb cc", 0, wrapWidth, widthOf(dc, "aa bb cc"), h},
        {"enormous x", DT_WORDBREAK, 3, widthOf(dc, "enormous"), int16_t(2 * h)},
        {"a&&b", 0, 500, widthOf(dc, "a&b"), h},
        {"&ab", 0, 500, widthOf(dc, "ab"), h},
        {"&ab", DT_NOPREFIX, 500, widthOf(dc, "&ab"), h},
        {"a\tb", DT_EXPANDTABS, 500, widthOf(dc, "a       b"), h},
        {"", 0, 500, 0, h},
    };
    for (const Case& c : cases) {
        // The height of 10 is less than one line; DT_CALCRECT must replace right and bottom and
        // leave the top left corner alone.
        RECT r{10, 20, int16_t(10 + c.rectWidth), 30};
        int16_t height = DrawText(dc, c.text, -1, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(height, c.height) << '"' << c.text << '"';
        EXPECT_EQ(r.right - r.left, c.width) << '"' << c.text << '"';
        EXPECT_EQ(r.bottom - r.top, c.height) << '"' << c.text << '"';
        EXPECT_EQ(field(r.left), 10);
        EXPECT_EQ(field(r.top), 20);
    }
    RECT r{0, 0, 100, 100};
    EXPECT_EQ(DrawText(dc, "abc", 1, &r, DT_CALCRECT), h);
    EXPECT_EQ(field(r.right), widthOf(dc, "a")) << "the count limits the text";
    DeleteDC(dc);
}

TEST_F(TextTest, DrawTextPlacesEachLine) {
    // `returned` is the distance from the rectangle's top to the bottom of the text, which exceeds
    // the line height when the text is centred vertically: (40 - 16) / 2 + 16 = 28.
    struct Case {
        UINT format;
        int16_t returned;
        bool centred, right, lower;
    } cases[] = {
        {DT_SINGLELINE, 16, false, false, false},
        {DT_SINGLELINE | DT_CENTER, 16, true, false, false},
        {DT_SINGLELINE | DT_RIGHT, 16, false, true, false},
        {DT_SINGLELINE | DT_VCENTER, int16_t((40 - 16) / 2 + 16), false, false, true},
    };
    Ink reference;
    for (const Case& c : cases) {
        Canvas canvas(100, 40);
        SetBkMode(canvas.dc, TRANSPARENT);
        RECT r{0, 0, 100, 40};
        EXPECT_EQ(DrawText(canvas.dc, "Wim", -1, &r, c.format), c.returned) << c.format;
        Ink ink = inkOf(canvas);
        // This case must come first: the others are checked as shifts of the ink it records.
        if (c.format == DT_SINGLELINE) {
            reference = ink;
            continue;
        }
        int width = widthOf(canvas.dc, "Wim");
        // The shift is the free space or half of it: a text 30 wide would move by 70 to the right
        // edge and by 35 to the centre.
        int dx = c.centred ? (100 - width) / 2 : c.right ? 100 - width : 0;
        int dy = c.lower ? (40 - 16) / 2 : 0;
        EXPECT_EQ(ink.left, reference.left + dx) << c.format;
        EXPECT_EQ(ink.right, reference.right + dx) << c.format;
        EXPECT_EQ(ink.top, reference.top + dy) << c.format;
        EXPECT_EQ(ink.count, reference.count) << c.format;
    }
}

TEST_F(TextTest, APrefixUnderlinesItsCharacterOnly) {
    Canvas plain(60, 20), marked(60, 20);
    RECT r{0, 0, 60, 20};
    DrawText(plain.dc, "xy", -1, &r, DT_SINGLELINE);
    DrawText(marked.dc, "&xy", -1, &r, DT_SINGLELINE);
    TEXTMETRIC tm;
    GetTextMetrics(plain.dc, &tm);
    int xWidth = widthOf(plain.dc, "x");
    for (int16_t y = 0; y < 20; ++y)
        for (int16_t x = 0; x < 60; ++x) {
            // With an ascent of 13 the underline would be in row 14, running from column 0 across
            // the width of x. All other pixels must equal the unmarked drawing, so the ampersand
            // takes no room and y gets no line.
            bool underline = y == tm.tmAscent + 1 && x < xWidth;
            COLORREF want = underline ? RGB(0, 0, 0) : GetPixel(plain.dc, x, y);
            ASSERT_EQ(GetPixel(marked.dc, x, y), want) << x << "," << y;
        }
}

TEST_F(TextTest, DrawTextClipsToItsRectangleUnlessTold) {
    for (UINT format : {UINT(DT_SINGLELINE), UINT(DT_SINGLELINE | DT_NOCLIP)}) {
        Canvas canvas(80, 20);
        // Six pixels are too few for the text, so ink beyond them depends on DT_NOCLIP.
        RECT r{0, 0, 6, 20};
        DrawText(canvas.dc, "Wide text", -1, &r, format);
        Ink ink = inkOf(canvas);
        if (format & DT_NOCLIP) {
            EXPECT_GT(ink.right, 6);
        } else {
            EXPECT_EQ(ink.right, 6) << "opaque text should fill up to the rectangle's edge";
        }
    }
}

TEST_F(TextTest, TextOnAMonochromeBitmapIsBlackOrWhite) {
    Canvas canvas(40, 20, true);
    // Both greys have to become one of the two colours that a 1-bit bitmap can hold.
    SetTextColor(canvas.dc, RGB(30, 30, 30));
    SetBkColor(canvas.dc, RGB(200, 200, 200));
    TextOut(canvas.dc, 0, 0, "Ab", 2);
    Ink ink = inkOf(canvas);
    // Without some ink the loop below would also pass on a blank canvas.
    EXPECT_GT(ink.count, 0);
    for (int16_t y = 0; y < 20; ++y)
        for (int16_t x = 0; x < 40; ++x) {
            COLORREF c = GetPixel(canvas.dc, x, y);
            ASSERT_TRUE(c == 0 || c == RGB(255, 255, 255)) << x << "," << y;
        }
}

}  // namespace
