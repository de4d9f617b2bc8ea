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

}  // namespace

std::vector<uint8_t> scaleFrame(std::span<const uint8_t> rows, int width, int height, int toWidth, int toHeight) {
    const size_t fromStride = sources::rowStride(width), toStride = sources::rowStride(toWidth);
    std::vector<uint8_t> scaled(toStride * size_t(toHeight), 0);
    if (width <= 0 || height <= 0 || rows.size() < fromStride * size_t(height)) return scaled;
    std::vector<Span> columns(size_t(std::max(toWidth, 0)));
    for (int x = 0; x < toWidth; ++x) columns[size_t(x)] = coverOf(x, width, toWidth);
    for (int y = 0; y < toHeight; ++y) {
        Span band = coverOf(y, height, toHeight);
        uint8_t* out = scaled.data() + size_t(y) * toStride;
        for (int x = 0; x < toWidth; ++x) {
            const Span& column = columns[size_t(x)];
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = band.first; sy < band.last; ++sy) {
                const uint8_t* in = rows.data() + size_t(sy) * fromStride + size_t(column.first) * 3;
                for (int sx = column.first; sx < column.last; ++sx, in += 3)
                    for (int c = 0; c < 3; ++c) sum[c] += in[c];
            }
            uint32_t count = uint32_t(band.last - band.first) * uint32_t(column.last - column.first);
            for (int c = 0; c < 3; ++c) out[size_t(x) * 3 + size_t(c)] = uint8_t((sum[c] + count / 2) / count);
        }
    }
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
    ScaledFrame made;
    ScaledFrame& scaled = kept ? *kept : made;
    if (scaled.rows.empty() || scaled.width != width || scaled.height != height)
        scaled = ScaledFrame{scaleFrame(rows, int(header.biWidth), int(header.biHeight), width, height), width, height};
    BITMAPINFOHEADER scaledHeader = header;
    scaledHeader.biWidth = width;
    scaledHeader.biHeight = height;
    scaledHeader.biSizeImage = 0;
    SetDIBitsToDevice(dc, area.left, area.top, int16_t(width), int16_t(height), 0, 0, 0, UINT(height),
                      scaled.rows.data(), reinterpret_cast<const BITMAPINFO*>(&scaledHeader), DIB_RGB_COLORS);
}

}  // namespace drivers::video
