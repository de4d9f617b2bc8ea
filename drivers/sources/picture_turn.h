// How a stored picture is turned to be shown, as its stream's display matrix
// says: phones record upright video sideways, with a matrix telling players
// to turn it. Only quarter turns and mirrors are kept; a picture at any other
// angle is shown as stored, as FFmpeg's own program shows it.
#pragma once

#include <cstdint>

namespace drivers::sources {

// The shown pixel (x, y), rows counted from the top, is the stored pixel
// (sx, sy) where (u, v) = transpose ? (y, x) : (x, y), sx = mirrorX ?
// storedWidth - 1 - u : u and sy = mirrorY ? storedHeight - 1 - v : v.
struct PictureTurn {
    bool transpose = false;  // the shown picture is the stored one's height wide
    bool mirrorX = false, mirrorY = false;

    bool none() const { return !transpose && !mirrorX && !mirrorY; }
    bool operator==(const PictureTurn&) const = default;
};

// The turn of a display matrix (nine 16.16 and 2.30 numbers, as FFmpeg's
// AV_PKT_DATA_DISPLAYMATRIX holds them); none for a null one.
PictureTurn turnOfDisplayMatrix(const int32_t* matrix);

}  // namespace drivers::sources
