// A surface: the pixels of a bitmap or of the screen, and nothing else.
//
// Every surface keeps three bytes per pixel, B, G, R, rows from the top: the
// order of a 24-bit DIB's pixels, so a video frame drawn with SetDIBitsToDevice
// goes in as whole rows copied, and the screen can hand its bytes to a back end
// as they are. A monochrome surface holds only black and white; whoever writes
// to it maps colours first (fit).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "qm5/zeroed_bytes.h"
#include "win16/windows.h"

namespace win16::gdi {

inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
// What GetPixel and the colour setters answer on failure.
inline constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

// A box of pixels, exclusive ends.
struct Box {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool empty() const { return x1 >= x2 || y1 >= y2; }
};

struct Surface {
    int16_t width = 0;
    int16_t height = 0;
    bool monochrome = false;
    qm5::Bytes bgr;  // width * height * 3, black when made
    // What the writes below have touched since takeChanged(), so that a back
    // end shows only that; a new surface is changed all over.
    Box changed;

    Surface() = default;
    Surface(int16_t w, int16_t h, bool mono)
        : width(w), height(h), monochrome(mono), bgr(size_t(w) * size_t(h) * 3), changed{0, 0, w, h} {}

    // Whoever writes bgr directly marks what it wrote.
    void markChanged(int x1, int y1, int x2, int y2) {
        if (x1 >= x2 || y1 >= y2) return;
        if (changed.empty()) {
            changed = Box{x1, y1, x2, y2};
            return;
        }
        changed.x1 = std::min(changed.x1, x1);
        changed.y1 = std::min(changed.y1, y1);
        changed.x2 = std::max(changed.x2, x2);
        changed.y2 = std::max(changed.y2, y2);
    }
    Box takeChanged() { return std::exchange(changed, Box{}); }

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    COLORREF at(int x, int y) const {
        const uint8_t* p = &bgr[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return RGB(p[2], p[1], p[0]);
    }
    // `color` must already suit the surface (see fit).
    void set(int x, int y, COLORREF color) {
        markChanged(x, y, x + 1, y + 1);
        uint8_t* p = &bgr[(size_t(y) * size_t(width) + size_t(x)) * 3];
        p[0] = GetBValue(color);
        p[1] = GetGValue(color);
        p[2] = GetRValue(color);
    }

    // The box [x1, x2) x [y1, y2), inside the surface, in one colour that
    // suits it: the first row pixel by pixel, the others copied from it.
    void fill(int x1, int y1, int x2, int y2, COLORREF color) {
        if (x1 >= x2 || y1 >= y2) return;
        markChanged(x1, y1, x2, y2);
        uint8_t* row = &bgr[(size_t(y1) * size_t(width) + size_t(x1)) * 3];
        for (int x = x1; x < x2; ++x, row += 3) {
            row[0] = GetBValue(color);
            row[1] = GetGValue(color);
            row[2] = GetRValue(color);
        }
        const uint8_t* first = &bgr[(size_t(y1) * size_t(width) + size_t(x1)) * 3];
        size_t bytes = size_t(x2 - x1) * 3;
        for (int y = y1 + 1; y < y2; ++y)
            std::memcpy(&bgr[(size_t(y) * size_t(width) + size_t(x1)) * 3], first, bytes);
    }

    // A colour as this surface can hold it: on a monochrome surface, white when
    // its brightness is at least half, black otherwise.
    COLORREF fit(COLORREF color) const {
        if (!monochrome) return color & 0x00FFFFFF;
        unsigned luma = (299u * GetRValue(color) + 587u * GetGValue(color) + 114u * GetBValue(color)) / 1000u;
        return luma >= 128 ? kWhite : kBlack;
    }

    // Bytes per row of the bitmap bits: monochrome rows and colour rows of
    // B, G, R triples, each padded to a 16-bit word.
    int32_t widthBytes() const { return monochrome ? (width + 15) / 16 * 2 : (int32_t(width) * 3 + 1) / 2 * 2; }
};

}  // namespace win16::gdi
