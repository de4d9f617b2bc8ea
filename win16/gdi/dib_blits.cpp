// SetDIBitsToDevice: device-independent bits straight onto a DC, as the video
// drivers draw their frames.
//
// The rows given are packed into a DIB of their own and decoded by the same
// decoder as BITMAP resources, so both read DIBs alike.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gdi/bitmap_bits.h"
#include "gdi/painter.h"
#include "kernel/trace.h"

using namespace win16::gdi;

namespace {

constexpr const char* kCaller = "SetDIBitsToDevice";
// The core header's colour entries are B, G, R without the fourth byte.
constexpr size_t kCoreEntryBytes = 3;

int16_t refuse(const std::string& why) {
    win16::trace(std::string(kCaller) + ": " + why);
    return 0;
}

// What the header says of the bits behind it, in either header form.
struct DibShape {
    DWORD headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;  // negative: the rows run top-down
    unsigned bitCount = 0;
    size_t tableBytes = 0;

    bool core() const { return headerSize == sizeof(BITMAPCOREHEADER); }
    bool topDown() const { return height < 0; }
    int64_t rows() const { return topDown() ? -int64_t(height) : height; }
    size_t stride() const { return (size_t(width) * bitCount + 31) / 32 * 4; }
};

// The shape of a DIB this call can draw, or nothing with the reason.
std::optional<DibShape> readShape(const BITMAPINFO* info, std::string& why) {
    auto fail = [&](std::string reason) {
        why = std::move(reason);
        return std::optional<DibShape>();
    };
    DibShape shape;
    std::memcpy(&shape.headerSize, info, sizeof shape.headerSize);
    if (shape.core()) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, info, sizeof core);
        shape.width = core.bcWidth;
        shape.height = core.bcHeight;
        shape.bitCount = core.bcBitCount;
        shape.tableBytes = (shape.bitCount <= 8 ? size_t(1) << shape.bitCount : 0) * kCoreEntryBytes;
    } else if (shape.headerSize == sizeof(BITMAPINFOHEADER)) {
        const BITMAPINFOHEADER& h = info->bmiHeader;
        shape.width = h.biWidth;
        shape.height = h.biHeight;
        shape.bitCount = h.biBitCount;
        if (h.biCompression != BI_RGB) return fail("compressed bitmaps are not supported");
        if (shape.bitCount <= 8 && h.biClrUsed > (1u << shape.bitCount))
            return fail("colour table too large");
        size_t colours = shape.bitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << shape.bitCount) : 0;
        shape.tableBytes = colours * sizeof(RGBQUAD);
    } else {
        return fail("unknown bitmap header size " + std::to_string(shape.headerSize));
    }
    if (shape.width <= 0 || shape.rows() == 0) return fail("empty bitmap");
    if (shape.bitCount != 1 && shape.bitCount != 4 && shape.bitCount != 8 && shape.bitCount != 24)
        return fail("unsupported bit count");
    return shape;
}

// A packed DIB of exactly the scans given, bottom-up whatever their order, so
// that its row k from the bottom is the caller's scan startScan + k.
std::vector<uint8_t> packScans(const DibShape& shape, const BITMAPINFO* info, const uint8_t* bits, UINT numScans) {
    size_t stride = shape.stride();
    size_t prefix = shape.headerSize + shape.tableBytes;
    std::vector<uint8_t> packed(prefix + stride * numScans);
    std::memcpy(packed.data(), info, prefix);
    if (shape.core()) {
        WORD scans = WORD(numScans);
        std::memcpy(packed.data() + offsetof(BITMAPCOREHEADER, bcHeight), &scans, sizeof scans);
    } else {
        LONG scans = LONG(numScans);
        std::memcpy(packed.data() + offsetof(BITMAPINFOHEADER, biHeight), &scans, sizeof scans);
    }
    uint8_t* to = packed.data() + prefix;
    for (size_t k = 0; k < numScans; ++k) {
        size_t given = shape.topDown() ? numScans - 1 - k : k;
        std::memcpy(to + k * stride, bits + given * stride, stride);
    }
    return packed;
}

// Where the scans go: the destination rectangle in DC coordinates, and the
// source corner, whose y counts from the DIB's bottom row as on the original.
struct Placement {
    int32_t x, y, width, height, srcX, srcY;
};

// The decoded scans: which rows of the whole DIB they are.
struct Scans {
    const Surface& image;  // as packScans laid them out
    int64_t count;
    int32_t dibWidth;
    int64_t first, end;  // rows from the DIB's bottom, end clipped to the DIB
};

// Paints the scans where the DC may paint; a destination pixel whose source
// lies off the DIB or in a row not given keeps what it had.
void drawScans(DCObject& dest, const Placement& at, const Scans& scans) {
    int32_t left = at.x + dest.origin.x, top = at.y + dest.origin.y;
    Surface& surface = *dest.surface;
    forEachBox(paintableArea(dest), left, top, left + at.width, top + at.height,
               [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                   for (int32_t dy = y1; dy < y2; ++dy) {
                       int64_t fromBottom = int64_t(at.srcY) + (at.height - 1 - (dy - top));
                       if (fromBottom < scans.first || fromBottom >= scans.end) continue;
                       int imageRow = int(scans.count - 1 - (fromBottom - scans.first));
                       for (int32_t dx = x1; dx < x2; ++dx) {
                           int32_t sx = at.srcX + (dx - left);
                           if (sx < 0 || sx >= scans.dibWidth) continue;
                           surface.set(dx, dy, surface.fit(scans.image.at(sx, imageRow)));
                       }
                   }
               });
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

    std::string why;
    std::optional<DibShape> shape = readShape(info, why);
    if (!shape) return refuse(why);
    if (!bitmapSizeAllowed(shape->width, int32_t(std::min<int64_t>(numScans, INT32_MAX)), false, nullptr))
        return refuse("bitmap too large");

    std::vector<uint8_t> packed = packScans(*shape, info, static_cast<const uint8_t*>(bits), numScans);
    std::optional<Surface> image = decodeDib(packed, &why);
    if (!image) return refuse(why);

    int64_t end = std::min<int64_t>(int64_t(startScan) + numScans, shape->rows());
    drawScans(*dest, Placement{x, y, width, height, srcX, srcY}, Scans{*image, numScans, shape->width, startScan, end});
    return int16_t(numScans);
}
