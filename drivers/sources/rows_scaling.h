// A frame's rows made another size by libswscale's area filter, which lives in
// the video plug-in with the rest of FFmpeg: a window's preview of a frame too
// big for the screen (the capture dialog's half-size layout), of any source.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace drivers::sources {

// Rows as frame_source.h lays them out (24-bit DIB rows, bottom row first,
// padded to 4 bytes), `from` of width x height, scaled to toWidth x toHeight
// into `to`, which holds rowStride(toWidth) * toHeight bytes. Only the pixels
// of the part [left, right) x [top, bottom) of the scaled frame (rows counted
// from the top) are written, from the source pixels under it; at a whole
// ratio such as 2:1 each is within one of the mean of its block.
struct RowsScaling {
    std::span<const uint8_t> from;
    int width = 0, height = 0;
    std::span<uint8_t> to;
    int toWidth = 0, toHeight = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// False, nothing written, for sizes that do not fit their rows or a scaling
// libswscale cannot make; throws std::bad_alloc without memory. Inside the plug-in.
bool scaleRowsHere(const RowsScaling& job);

// The same from outside the plug-in, which it loads on first use: false, with
// the reason in `why`, also when the plug-in cannot be had.
bool scaleRows(const RowsScaling& job, std::string* why);

}  // namespace drivers::sources
