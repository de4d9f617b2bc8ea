#include "user/button_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gdi/objects.h"

namespace {

using Rows = std::vector<std::string>;

constexpr COLORREF kBackground = RGB(0, 128, 0);
// 'o' is the face inverted: a dot of the focus rectangle.
const std::map<COLORREF, char> kLegend = {{RGB(255, 255, 255), '.'}, {RGB(0, 0, 0), '#'},
                                          {RGB(192, 192, 192), 'f'}, {RGB(128, 128, 128), 's'},
                                          {RGB(63, 63, 63), 'o'},        {kBackground, 'g'}};

// A white memory DC of its own, read back one character a pixel.
struct Canvas {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap;
    HGDIOBJ previous;
    int16_t width, height;

    Canvas(int16_t w, int16_t h) : bitmap(CreateBitmap(w, h, 1, 24, nullptr)), width(w), height(h) {
        previous = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Rows rows() const {
        Rows out;
        for (int16_t y = 0; y < height; ++y) {
            std::string row;
            for (int16_t x = 0; x < width; ++x) {
                auto known = kLegend.find(GetPixel(dc, x, y));
                row += known == kLegend.end() ? '?' : known->second;
            }
            out.push_back(row);
        }
        return out;
    }
};

// The smallest buttons that show every part of the border and bevel; no text,
// so that no font enters the pixels.
TEST(ButtonLookTest, BorderAndBevelOfEachState) {
    struct Case {
        const char* name;
        int16_t width, height;
        bool isDefault, pressed;
        Rows expected;
    } cases[] = {
        {"push button", 6, 5, false, false, {"g####g", "#...s#", "#.ffs#", "#ssss#", "g####g"}},
        {"pressed", 6, 5, false, true, {"g####g", "#ssss#", "#sfff#", "#sfff#", "g####g"}},
        {"default", 7, 6, true, false, {"g#####g", "#######", "##..s##", "##sss##", "#######", "g#####g"}},
        {"pressed default", 7, 6, true, true, {"g#####g", "#######", "##sss##", "##sff##", "#######", "g#####g"}},
        {"too small to draw", 3, 6, false, false, {"...", "...", "...", "...", "...", "..."}},
    };
    int objectsBefore = win16::gdi::liveObjects();
    HBRUSH background = CreateSolidBrush(kBackground);
    for (const Case& c : cases) {
        Canvas canvas(c.width, c.height);
        RECT area{0, 0, c.width, c.height};
        win16::user::PushButtonLook look{
            .isDefault = c.isDefault, .pressed = c.pressed, .enabled = true, .font = 0, .text = {}};
        win16::user::drawPushButton(canvas.dc, area, background, look);
        EXPECT_EQ(canvas.rows(), c.expected) << c.name;
    }
    DeleteObject(background);
    EXPECT_EQ(win16::gdi::liveObjects(), objectsBefore) << "the look leaked GDI objects";
}

struct Ink {
    int x, y;
    char colour;
    friend bool operator==(const Ink&, const Ink&) = default;
};

// The label's pixels: whatever is not face inside the border and bevel.
std::vector<Ink> inkOf(const Rows& rows) {
    std::vector<Ink> out;
    for (size_t y = 3; y + 3 < rows.size(); ++y)
        for (size_t x = 3; x + 3 < rows[y].size(); ++x)
            if (rows[y][x] != 'f') out.push_back({int(x), int(y), rows[y][x]});
    return out;
}

bool anyOf(const std::vector<Ink>& ink, char colour) {
    for (const Ink& i : ink)
        if (i.colour == colour) return true;
    return false;
}

// The label is black, grey when disabled, and a pressed button carries it a
// pixel down and to the right.
TEST(ButtonLookTest, LabelColourAndPressedOffset) {
    auto label = [](bool pressed, bool enabled) {
        Canvas canvas(40, 24);
        RECT area{0, 0, 40, 24};
        win16::user::PushButtonLook look{
            .isDefault = false, .pressed = pressed, .enabled = enabled, .font = 0, .text = "OK"};
        win16::user::drawPushButton(canvas.dc, area, HBRUSH(GetStockObject(WHITE_BRUSH)), look);
        return inkOf(canvas.rows());
    };
    std::vector<Ink> released = label(false, true), disabled = label(false, false);
    EXPECT_TRUE(anyOf(released, '#')) << "no black label";
    EXPECT_TRUE(anyOf(disabled, 's') && !anyOf(disabled, '#')) << "the disabled label is not grey";
    for (Ink& i : released) ++i.x, ++i.y;
    EXPECT_EQ(label(true, true), released) << "the pressed label is not the released one moved by (1, 1)";
}

// Every other pixel of the outline, on the checkerboard of the DC's origin,
// inverted; a second call puts back what the first changed.
TEST(ButtonLookTest, FocusRectangleInvertsEveryOtherPixelOfItsOutline) {
    struct Case {
        const char* name;
        RECT rect;
        Rows expected;
    } cases[] = {
        {"5 x 4 at the origin", {0, 0, 5, 4}, {".f.f.f", "ffffff", ".fff.f", "f.f.ff", "ffffff"}},
        {"moved by one: the dots keep their squares", {1, 1, 6, 5}, {"ffffff", "f.f.f.", "ffffff", "f.fff.", "ff.f.f"}},
        {"one row", {0, 2, 6, 3}, {"ffffff", "ffffff", ".f.f.f", "ffffff", "ffffff"}},
        {"empty", {2, 2, 2, 4}, {"ffffff", "ffffff", "ffffff", "ffffff", "ffffff"}},
    };
    for (const Case& c : cases) {
        Canvas canvas(6, 5);
        RECT all{0, 0, 6, 5};
        HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
        FillRect(canvas.dc, &all, black);
        DrawFocusRect(canvas.dc, &c.rect);
        Rows got = canvas.rows();
        // Drawn on black, a dot is white; shown here against the face's letter.
        for (std::string& row : got)
            for (char& pixel : row) pixel = pixel == '#' ? 'f' : pixel;
        EXPECT_EQ(got, c.expected) << c.name;
        DrawFocusRect(canvas.dc, &c.rect);
        EXPECT_EQ(canvas.rows(), Rows(5, "######")) << c.name << ": drawn twice";
    }
}

struct Box {
    int left = 1000, top = 1000, right = -1, bottom = -1;
    void add(int x, int y) {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
};

// The focused button differs from the plain one only in the dots of one
// rectangle that surrounds the label's ink, clear of it, inside the bevel;
// pressed, the rectangle goes down and right with the label.
TEST(ButtonLookTest, FocusRectangleSurroundsTheLabel) {
    auto draw = [](bool focused, bool pressed) {
        Canvas canvas(46, 24);
        RECT area{0, 0, 46, 24};
        win16::user::PushButtonLook look{.isDefault = true, .pressed = pressed, .enabled = true,
                                         .focused = focused, .font = 0, .text = "OK"};
        win16::user::drawPushButton(canvas.dc, area, HBRUSH(GetStockObject(WHITE_BRUSH)), look);
        return canvas.rows();
    };
    Box dotsReleased;
    for (bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "released");
        Rows plain = draw(false, pressed), focused = draw(true, pressed);
        Box ink, dots;
        for (size_t y = 0; y < plain.size(); ++y)
            for (size_t x = 0; x < plain[y].size(); ++x) {
                if (plain[y][x] == '#' && x > 3 && y > 3 && x + 4 < plain[y].size() && y + 4 < plain.size())
                    ink.add(int(x), int(y));
                if (plain[y][x] == focused[y][x]) continue;
                EXPECT_EQ(plain[y][x], 'f') << x << "," << y << ": a dot over something other than the face";
                EXPECT_EQ(focused[y][x], 'o') << x << "," << y;
                EXPECT_EQ((x + y) % 2, 0u) << x << "," << y << ": off the checkerboard";
                dots.add(int(x), int(y));
            }
        ASSERT_LE(ink.left, ink.right) << "no label";
        ASSERT_LE(dots.left, dots.right) << "no focus rectangle";
        EXPECT_LT(dots.left, ink.left - 1);
        EXPECT_GT(dots.right, ink.right + 1);
        EXPECT_LT(dots.top, ink.top);
        EXPECT_GT(dots.bottom, ink.bottom);
        EXPECT_GE(dots.left, 3) << "over the border or bevel";
        EXPECT_GE(dots.top, 3);
        EXPECT_LE(dots.right, 46 - 4);
        EXPECT_LE(dots.bottom, 24 - 4);
        // Every dot on the rectangle's outline, and its corners are dots or
        // off the checkerboard.
        for (size_t y = 0; y < focused.size(); ++y)
            for (size_t x = 0; x < focused[y].size(); ++x) {
                if (focused[y][x] == 'o') {
                    EXPECT_TRUE(int(x) == dots.left || int(x) == dots.right || int(y) == dots.top ||
                                int(y) == dots.bottom)
                        << x << "," << y << ": inside the rectangle";
                }
            }
        if (!pressed) dotsReleased = dots;
        else EXPECT_EQ(dots.top, dotsReleased.top + 1);
    }
}

}  // namespace
