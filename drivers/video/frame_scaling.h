// The live video in a window of another size than the frame: at half size the
// capture dialog's video window is half the frame each way, and the person must
// still see the whole frame that a save will write.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qm5/zeroed_bytes.h"
#include "win16/windows.h"

namespace drivers::video {

// A frame's rows (a 24-bit DIB's, bottom row first, padded to 4 bytes) made
// `toWidth` x `toHeight` in the same layout by libswscale's area filter (in the
// video plug-in): at half size each pixel within one of the mean of the 2 x 2
// block it covers. Black where it cannot be had.
std::vector<uint8_t> scaleFrame(std::span<const uint8_t> rows, int width, int height, int toWidth, int toHeight);

// A frame scaled for a window, kept for the next paint of the same picture;
// only the part seen so far is made.
struct ScaledFrame {
    qm5::Bytes rows;  // width x height in a DIB's layout
    int width = 0, height = 0;
    RECT made{0, 0, 0, 0};  // the part of `rows` made, rows from the top
};

// Draws the frame whose header is `header` over `area`, as it is when the sizes
// agree, else scaled to the area's size, as far as the DC's clip box lets it
// be seen. `kept`, when given, is either empty, or the scaling of these very
// rows from an earlier paint: used again at the same size as far as it was
// made, made anew at another.
void drawFrame(HDC dc, const RECT& area, std::span<const uint8_t> rows, const BITMAPINFOHEADER& header,
               ScaledFrame* kept = nullptr);

}  // namespace drivers::video
