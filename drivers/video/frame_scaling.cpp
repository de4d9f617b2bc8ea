#include "video/frame_scaling.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "sources/frame_source.h"
#include "sources/rows_scaling.h"

namespace drivers::video {
namespace {

// The pixels of `part` (the scaling's own coordinates, rows from the top) of
// the toWidth x toHeight scaling of `rows`, written into `scaled`; left as
// they were, with one line on standard error the first time, where libswscale
// cannot be had, so the preview alone suffers.
void scalePart(std::span<const uint8_t> rows, int width, int height, std::span<uint8_t> scaled, int toWidth,
               int toHeight, const RECT& part) {
    if (IsRectEmpty(&part)) return;
    sources::RowsScaling job{rows, width, height, scaled, toWidth, toHeight, part.left, part.top, part.right, part.bottom};
    std::string why;
    static bool told = false;
    if (!sources::scaleRows(job, &why) && !told) {
        told = true;
        std::fprintf(stderr, "qm5: the preview is not drawn: %s\n", why.c_str());
    }
}

bool covers(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

std::vector<uint8_t> scaleFrame(std::span<const uint8_t> rows, int width, int height, int toWidth, int toHeight) {
    std::vector<uint8_t> scaled(sources::rowStride(toWidth) * size_t(std::max(toHeight, 0)), 0);
    scalePart(rows, width, height, scaled, toWidth, toHeight, RECT{0, 0, int16_t(toWidth), int16_t(toHeight)});
    return scaled;
}

void drawFrame(HDC dc, const RECT& area, std::span<const uint8_t> rows, const BITMAPINFOHEADER& header,
               ScaledFrame* kept) {
    int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    if (width == header.biWidth && height == header.biHeight) {
        SetDIBitsToDevice(dc, area.left, area.top, int16_t(width), int16_t(height), 0, 0, 0, UINT(height),
                          rows.data(), reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS);
        return;
    }
    // Only what can be seen is scaled: a large still's window reaches far
    // past the screen, and scaling all of it cost more than the capture.
    RECT seen = area;
    if (GetClipBox(dc, &seen) != ERROR && !IntersectRect(&seen, &seen, &area)) return;
    OffsetRect(&seen, int16_t(-area.left), int16_t(-area.top));
    ScaledFrame made;
    ScaledFrame& scaled = kept ? *kept : made;
    if (scaled.rows.empty() || scaled.width != width || scaled.height != height)
        scaled = ScaledFrame{qm5::Bytes(sources::rowStride(width) * size_t(height)), width, height, RECT{}};
    if (!covers(scaled.made, seen)) {
        if (!IsRectEmpty(&scaled.made)) UnionRect(&seen, &seen, &scaled.made);
        scalePart(rows, int(header.biWidth), int(header.biHeight), scaled.rows, width, height, seen);
        scaled.made = seen;
    }
    BITMAPINFOHEADER scaledHeader = header;
    scaledHeader.biWidth = width;
    scaledHeader.biHeight = height;
    scaledHeader.biSizeImage = 0;
    SetDIBitsToDevice(dc, area.left, area.top, int16_t(width), int16_t(height), 0, 0, 0, UINT(height),
                      scaled.rows.data(), reinterpret_cast<const BITMAPINFO*>(&scaledHeader), DIB_RGB_COLORS);
}

}  // namespace drivers::video
