#include "user/button_look.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gdi/objects.h"

namespace {

using Rows = std::vector<std::string>;

constexpr COLORREF kBackground = RGB(0, 128, 0);
const std::map<COLORREF, char> kLegend = {{RGB(255, 255, 255), '.'}, {RGB(0, 0, 0), '#'},
                                          {RGB(192, 192, 192), 'f'}, {RGB(128, 128, 128), 's'},
                                          {kBackground, 'g'}};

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

}  // namespace
