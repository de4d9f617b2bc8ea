// What the front end asks of a frame: the part of it that the scan area
// covers, in colour or in grey.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <vector>

#include "qm5host/rgb_image.h"

namespace qm5sane {

struct FrameSize {
    SANE_Int width = 0;
    SANE_Int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// Two corners in pixels, in either order: the area runs from the smaller to
// the larger coordinate, the larger one excluded.
struct ScanArea {
    SANE_Int tlX = 0, tlY = 0, brX = 0, brY = 0;
    bool operator==(const ScanArea&) const = default;
};

enum class ColourMode { Color, Gray };

// The frame the area and mode give: exactly what shapeFrame delivers.
SANE_Parameters parametersFor(const ScanArea& area, ColourMode mode);

// The frame cut to the area, which lies within it, and in grey one sample a
// pixel, Y = 0.299 R + 0.587 G + 0.114 B rounded (ITU-R BT.601). A whole
// frame in colour is already that, and its own pixels are handed on uncopied.
qm5::Bytes shapeFrame(qm5host::RgbImage frame, const ScanArea& area, ColourMode mode);

// The area on a frame of another size: each corner clamped to it, and a corner
// on the old frame's right or bottom edge moved to the new one's, so that a
// whole frame stays whole.
ScanArea fitArea(const ScanArea& area, FrameSize from, FrameSize to);

}  // namespace qm5sane
