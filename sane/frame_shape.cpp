/*
 * Cuts an RGB frame to the scan area and, for grey, reduces it to one sample a pixel. The
 * announced parameters and the delivered bytes both take their sizes from spanOf, which keeps them
 * in agreement whichever way round the corners are. A separate step carries an area over to a
 * frame of another size.
 */
#include "frame_shape.h"

#include <algorithm>
#include <utility>

namespace qm5sane {

namespace {

struct Span {
    SANE_Int from, length;
};
// Corners 10 and 4 give {4, 6}, just as 4 and 10 do; equal corners give length 0.
Span spanOf(SANE_Int a, SANE_Int b) { return {std::min(a, b), a > b ? a - b : b - a}; }

// The edge test comes before the clamp: from 640 to 800, 640 becomes 800 and 500 stays, where a
// clamp alone would leave both.
SANE_Int refit(SANE_Int at, SANE_Int oldEdge, SANE_Int newEdge) {
    return at == oldEdge ? newEdge : std::clamp(at, SANE_Int(0), newEdge);
}

// The weights add up to 1000, so white stays 255 and fits the byte; the 500 rounds to nearest.
uint8_t grey(const uint8_t* rgb) { return uint8_t((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000); }

}  // namespace

SANE_Parameters parametersFor(const ScanArea& area, ColourMode mode) {
    SANE_Parameters p{};
    p.format = mode == ColourMode::Gray ? SANE_FRAME_GRAY : SANE_FRAME_RGB;
    p.last_frame = SANE_TRUE;
    p.depth = 8;
    p.pixels_per_line = spanOf(area.tlX, area.brX).length;
    p.lines = spanOf(area.tlY, area.brY).length;
    p.bytes_per_line = p.pixels_per_line * (mode == ColourMode::Gray ? 1 : 3);
    return p;
}

qm5::Bytes shapeFrame(qm5host::RgbImage frame, const ScanArea& area, ColourMode mode) {
    const Span x = spanOf(area.tlX, area.brX);
    const Span y = spanOf(area.tlY, area.brY);
    if (mode == ColourMode::Color && x.from == 0 && y.from == 0 && x.length == frame.width && y.length == frame.height)
        return std::move(frame.pixels);
    const size_t samples = mode == ColourMode::Gray ? 1 : 3;
    qm5::Bytes out;
    out.reserve(size_t(x.length) * size_t(y.length) * samples);
    for (SANE_Int row = y.from; row < y.from + y.length; ++row) {
        // Rows follow each other without padding, three bytes a pixel.
        const uint8_t* pixel = frame.pixels.data() + (size_t(row) * size_t(frame.width) + size_t(x.from)) * 3;
        if (mode == ColourMode::Color) {
            out.insert(out.end(), pixel, pixel + size_t(x.length) * 3);
            continue;
        }
        for (SANE_Int col = 0; col < x.length; ++col, pixel += 3) out.push_back(grey(pixel));
    }
    return out;
}

ScanArea fitArea(const ScanArea& area, FrameSize from, FrameSize to) {
    return {refit(area.tlX, from.width, to.width), refit(area.tlY, from.height, to.height),
            refit(area.brX, from.width, to.width), refit(area.brY, from.height, to.height)};
}

}  // namespace qm5sane
