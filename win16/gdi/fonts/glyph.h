// One rendered character, and a face's every character at one size.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace win16::gdi::fonts {

// 8-bit coverage, its top-left corner `left` pixels right of the pen and `top`
// pixels above the baseline.
struct Glyph {
    int advance = 0;  // hinted, whole pixels
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width * rows, rows from the top
};

using GlyphSet = std::array<Glyph, 256>;  // by Windows ANSI code

}  // namespace win16::gdi::fonts
