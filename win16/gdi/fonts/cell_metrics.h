// The character cell of a face at a requested height: the pixel em size and the
// TEXTMETRIC, worked out from the face's design units as the original did.
#pragma once

#include <cstdint>

#include "win16/windows.h"

namespace win16::gdi::fonts {

// What the metrics depend on, in font design units (descenders positive).
struct DesignMetrics {
    int unitsPerEm = 2048;
    int winAscent = 0;       // OS/2 usWinAscent: the cell above the baseline
    int winDescent = 0;      // OS/2 usWinDescent: the cell below it
    int lineGap = 0;         // hhea lineGap
    int hheaAscent = 0;      // hhea ascender
    int hheaDescent = 0;     // hhea descender, as a positive depth
    int avgCharWidth = 0;    // OS/2 xAvgCharWidth; 0 when the face has none
    int maxAdvance = 0;
    bool fixedPitch = false;
    bool serif = false;
    bool bold = false;
    bool italic = false;
    bool scalable = true;    // an outline face (TrueType or vector)
};

// Larger requests are served at this em: a font the height of several screens
// helps nobody and its masks would not fit a 16-bit extent.
inline constexpr int kMaxEmPixels = 1024;

// A negative height is the em, a positive one the cell height, 0 a 16-pixel cell.
int emPixels(const DesignMetrics& design, int16_t lfHeight);

// The TEXTMETRIC for a request of `lfHeight`, at emPixels. A positive request
// keeps its cell height exactly (the descent takes up the rounding) unless the
// em had to be clamped.
TEXTMETRIC textMetrics(const DesignMetrics& design, int16_t lfHeight);

}  // namespace win16::gdi::fonts
