// SetDIBitsToDevice: device-independent bits straight onto a DC, as the video
// drivers draw their frames.
//
// The rows given are packed into a DIB of their own and decoded by the same
// decoder as BITMAP resources, so both read DIBs alike.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gdi/bitmap_bits.h"
#include "gdi/painter.h"
#include "kernel/trace.h"

using namespace win16::gdi;

namespace {

constexpr const char* kCaller = "SetDIBitsToDevice";

int16_t refuse(const std::string& why) {
    win16::trace(std::string(kCaller) + ": " + why);
    return 0;
}

}  // namespace

extern "C" int16_t SetDIBitsToDevice(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, int16_t srcX,
                                     int16_t srcY, UINT startScan, UINT numScans, const void* bits,
                                     const BITMAPINFO* info, UINT colorUse) {
    auto* dest = find<DCObject>(dc, kCaller);
    if (!dest) return 0;
    if (!info || !bits) return refuse("no bitmap header or no bits");
    if (colorUse != DIB_RGB_COLORS) return refuse("only DIB_RGB_COLORS is supported");
    if (width < 0 || height < 0) return refuse("negative size");
    if (numScans == 0) return 0;

    DWORD headerSize;
    std::memcpy(&headerSize, info, sizeof headerSize);
    int32_t dibWidth, dibHeight;
    unsigned bitCount, colours;
    size_t entrySize;
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, info, sizeof core);
        dibWidth = core.bcWidth;
        dibHeight = core.bcHeight;
        bitCount = core.bcBitCount;
        colours = bitCount <= 8 ? 1u << bitCount : 0;
        entrySize = 3;
    } else if (headerSize == sizeof(BITMAPINFOHEADER)) {
        const BITMAPINFOHEADER& h = info->bmiHeader;
        dibWidth = h.biWidth;
        dibHeight = h.biHeight;
        bitCount = h.biBitCount;
        if (h.biCompression != BI_RGB) return refuse("compressed bitmaps are not supported");
        if (bitCount <= 8 && h.biClrUsed > (1u << bitCount)) return refuse("colour table too large");
        colours = bitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << bitCount) : 0;
        entrySize = 4;
    } else {
        return refuse("unknown bitmap header size " + std::to_string(headerSize));
    }
    bool topDown = dibHeight < 0;
    int64_t rows = topDown ? -int64_t(dibHeight) : dibHeight;
    if (dibWidth <= 0 || rows == 0) return refuse("empty bitmap");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return refuse("unsupported bit count");
    if (!bitmapSizeAllowed(dibWidth, int32_t(std::min<int64_t>(numScans, INT32_MAX)), false, nullptr))
        return refuse("bitmap too large");

    size_t stride = (size_t(dibWidth) * bitCount + 31) / 32 * 4;
    const uint8_t* from = static_cast<const uint8_t*>(bits);
    int32_t left = x + dest->origin.x, top = y + dest->origin.y;
    int64_t firstScan = startScan, endScan = std::min<int64_t>(int64_t(startScan) + numScans, rows);
    Surface& surface = *dest->surface;

    // A 24-bit frame onto a colour surface, the video drivers' every frame, goes
    // straight from the given rows: no packed copy, no decoding, no per-pixel colour fitting.
    if (bitCount == 24 && !surface.monochrome) {
        forEachBox(paintableArea(*dest), left, top, left + width, top + height,
                   [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                       int32_t sx1 = std::max(x1, left - int32_t(srcX)), sx2 = std::min(x2, left - srcX + dibWidth);
                       if (sx1 >= sx2) return;
                       for (int32_t dy = y1; dy < y2; ++dy) {
                           int64_t fromBottom = int64_t(srcY) + (height - 1 - (dy - top));
                           if (fromBottom < firstScan || fromBottom >= endScan) continue;
                           size_t k = size_t(fromBottom - firstScan);
                           const uint8_t* row = from + (topDown ? numScans - 1 - k : k) * stride;
                           const uint8_t* in = row + size_t(srcX + (sx1 - left)) * 3;
                           uint8_t* out = &surface.rgb[(size_t(dy) * size_t(surface.width) + size_t(sx1)) * 3];
                           for (int32_t dx = sx1; dx < sx2; ++dx, in += 3, out += 3) {
                               out[0] = in[2];
                               out[1] = in[1];
                               out[2] = in[0];
                           }
                       }
                   });
        return int16_t(numScans);
    }

    // The packed copy holds exactly the rows given, bottom-up, so its row k is
    // the DIB's row startScan + k from the bottom.
    size_t tableBytes = size_t(colours) * entrySize;
    std::vector<uint8_t> packed(headerSize + tableBytes + stride * numScans);
    std::memcpy(packed.data(), info, headerSize + tableBytes);
    if (entrySize == 4) {
        LONG scans = LONG(numScans);
        std::memcpy(packed.data() + offsetof(BITMAPINFOHEADER, biHeight), &scans, sizeof scans);
    } else {
        WORD scans = WORD(numScans);
        std::memcpy(packed.data() + offsetof(BITMAPCOREHEADER, bcHeight), &scans, sizeof scans);
    }
    uint8_t* to = packed.data() + headerSize + tableBytes;
    for (size_t k = 0; k < numScans; ++k) {
        size_t given = topDown ? numScans - 1 - k : k;
        std::memcpy(to + k * stride, from + given * stride, stride);
    }
    std::string why;
    std::optional<Surface> image = decodeDib(packed, &why);
    if (!image) return refuse(why);

    forEachBox(paintableArea(*dest), left, top, left + width, top + height,
               [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                   for (int32_t dy = y1; dy < y2; ++dy) {
                       int64_t fromBottom = int64_t(srcY) + (height - 1 - (dy - top));
                       if (fromBottom < firstScan || fromBottom >= endScan) continue;
                       int imageRow = int(numScans - 1 - (fromBottom - firstScan));
                       for (int32_t dx = x1; dx < x2; ++dx) {
                           int32_t sx = srcX + (dx - left);
                           if (sx < 0 || sx >= dibWidth) continue;
                           surface.set(dx, dy, surface.fit(image->at(sx, imageRow)));
                       }
                   }
               });
    return int16_t(numScans);
}
