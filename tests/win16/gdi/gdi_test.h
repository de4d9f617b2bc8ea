// Shared pieces of the GDI tests: a fixture with an empty trace, and canvases,
// tiny memory DCs whose pixels a test reads back as rows of characters.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gdi/objects.h"
#include "win16/testing.h"
#include "win16/windows.h"

namespace wt = win16::testing;

// Every test must delete each object it made.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        wt::clearTrace();
        objects_ = win16::gdi::liveObjects();
    }
    void TearDown() override { EXPECT_EQ(win16::gdi::liveObjects(), objects_) << "GDI objects leaked"; }

    static bool traced(std::string_view fragment) {
        for (const std::string& line : wt::traceLines())
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }

private:
    int objects_ = 0;
};

// A memory DC with a bitmap of its own, filled with `background` (colour) or
// white (monochrome).
struct Canvas {
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ previous = 0;
    int16_t width, height;

    Canvas(int16_t w, int16_t h, bool monochrome = false, COLORREF background = RGB(255, 255, 255))
        : width(w), height(h) {
        dc = CreateCompatibleDC(0);
        bitmap = CreateBitmap(w, h, 1, monochrome ? 1 : 24, nullptr);
        previous = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(background);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // One character per pixel: '.' white, '#' black, the legend's letter for
    // other colours, '?' for anything else.
    std::vector<std::string> rows(const std::map<COLORREF, char>& legend = {}) const {
        std::vector<std::string> out;
        for (int16_t y = 0; y < height; ++y) {
            std::string row;
            for (int16_t x = 0; x < width; ++x) {
                COLORREF c = GetPixel(dc, x, y);
                auto it = legend.find(c);
                row += it != legend.end() ? it->second : c == RGB(255, 255, 255) ? '.' : c == 0 ? '#' : '?';
            }
            out.push_back(row);
        }
        return out;
    }
};

using Rows = std::vector<std::string>;

// A field of a packed record as a value: the assertions take their arguments by
// reference, which a misaligned field cannot give.
template <class T>
constexpr T field(T value) {
    return value;
}
