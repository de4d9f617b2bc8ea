#include "video/frame_scaling.h"

#include <algorithm>

#include "sources/frame_source.h"

namespace drivers::video {
namespace {

struct Span {
    int first, last;  // source pixels first .. last - 1, never empty
};

// The source pixels that destination pixel `at` of `to` covers out of `from`.
Span coverOf(int at, int from, int to) {
    int first = int(int64_t(at) * from / to);
    int last = std::max(first + 1, int(int64_t(at + 1) * from / to));
    return {first, std::min(last, from)};
}

// The pixels of `part` (the scaling's own coordinates, rows from the top) of
// the toWidth x toHeight scaling of `rows`, written into `scaled`.
void scalePart(std::span<const uint8_t> rows, int width, int height, std::span<uint8_t> scaled, int toWidth,
               int toHeight, const RECT& part) {
    const size_t fromStride = sources::rowStride(width), toStride = sources::rowStride(toWidth);
    if (width <= 0 || height <= 0 || rows.size() < fromStride * size_t(height)) return;
    std::vector<Span> columns(size_t(std::max(part.right - part.left, 0)));
    for (int x = part.left; x < part.right; ++x) columns[size_t(x - part.left)] = coverOf(x, width, toWidth);
    for (int y = part.top; y < part.bottom; ++y) {
        const int row = toHeight - 1 - y;  // a DIB's rows start at the bottom
        Span band = coverOf(row, height, toHeight);
        uint8_t* out = scaled.data() + size_t(row) * toStride + size_t(part.left) * 3;
        for (const Span& column : columns) {
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = band.first; sy < band.last; ++sy) {
                const uint8_t* in = rows.data() + size_t(sy) * fromStride + size_t(column.first) * 3;
                for (int sx = column.first; sx < column.last; ++sx, in += 3)
                    for (int c = 0; c < 3; ++c) sum[c] += in[c];
            }
            uint32_t count = uint32_t(band.last - band.first) * uint32_t(column.last - column.first);
            for (int c = 0; c < 3; ++c) *out++ = uint8_t((sum[c] + count / 2) / count);
        }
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
