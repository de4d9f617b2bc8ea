// SetDIBitsToDevice: device-independent bits straight onto a DC, as the video
// drivers draw their frames.
//
// 24-bit rows onto a colour surface are copied straight across; any other DIB is
// packed into one of its own and decoded by the same decoder as BITMAP
// resources, so both read DIBs alike.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gdi/bitmap_bits.h"
#include "gdi/painter.h"
#include "kernel/trace.h"
#include "qm5/bmp.h"

using namespace win16::gdi;

namespace {

constexpr const char* kCaller = "SetDIBitsToDevice";

using qm5::bmp::DibHeader;

int16_t refuse(const std::string& why) {
    win16::trace(std::string(kCaller) + ": " + why);
    return 0;
}

// The header of a DIB this call can draw, or nothing with the reason.
std::optional<DibHeader> readShape(const BITMAPINFO* info, std::string& why) {
    auto fail = [&](std::string reason) {
        why = std::move(reason);
        return std::optional<DibHeader>();
    };
    DWORD headerSize;
    std::memcpy(&headerSize, info, sizeof headerSize);
    // Later versions of the info header change what the bits mean; only the
    // two forms are drawn.
    if (headerSize != sizeof(BITMAPCOREHEADER) && headerSize != sizeof(BITMAPINFOHEADER))
        return fail("unknown bitmap header size " + std::to_string(headerSize));
    std::optional<DibHeader> shape =
        qm5::bmp::readDibHeader({reinterpret_cast<const uint8_t*>(info), headerSize}, &why);
    if (!shape) return std::nullopt;
    if (shape->compression != qm5::bmp::kUncompressed) return fail("compressed bitmaps are not supported");
    // A deeper DIB may carry a table for palette devices, of no more entries
    // than a palette holds; the packed copy keeps it, as the decoder expects it
    // before the bits.
    if (shape->bitCount > 8 && shape->colourCount > 256) return fail("colour table too large");
    if (shape->width <= 0 || shape->rows() == 0) return fail("empty bitmap");
    if (shape->bitCount != 1 && shape->bitCount != 4 && shape->bitCount != 8 && shape->bitCount != 24)
        return fail("unsupported bit count");
    return shape;
}

// A packed DIB of exactly the scans given, bottom-up whatever their order, so
// that its row k from the bottom is the caller's scan startScan + k.
std::vector<uint8_t> packScans(const DibHeader& shape, const BITMAPINFO* info, const uint8_t* bits, UINT numScans) {
    size_t stride = qm5::bmp::rowStride(shape.width, shape.bitCount);
    size_t prefix = shape.size + shape.tableBytes();
    std::vector<uint8_t> packed(prefix + stride * numScans);
    std::memcpy(packed.data(), info, prefix);
    if (shape.coreForm()) {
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

// A 24-bit frame onto a colour surface, the video drivers' every frame, goes
// straight from the given rows, one copy per row of each visible box: the
// surface keeps the DIB's own byte order.
void drawRgbRows(DCObject& dest, const Placement& at, const DibHeader& shape, const uint8_t* bits, UINT numScans,
                 int64_t first, int64_t end) {
    size_t stride = qm5::bmp::rowStride(shape.width, 24);
    int32_t left = at.x + dest.origin.x, top = at.y + dest.origin.y;
    Surface& surface = *dest.surface;
    forEachBox(paintableArea(dest), left, top, left + at.width, top + at.height,
               [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                   int32_t sx1 = std::max(x1, left - at.srcX), sx2 = std::min(x2, left - at.srcX + shape.width);
                   if (sx1 >= sx2) return;
                   size_t bytes = size_t(sx2 - sx1) * 3;
                   surface.markChanged(sx1, y1, sx2, y2);
                   for (int32_t dy = y1; dy < y2; ++dy) {
                       int64_t fromBottom = int64_t(at.srcY) + (at.height - 1 - (dy - top));
                       if (fromBottom < first || fromBottom >= end) continue;
                       size_t k = size_t(fromBottom - first);
                       const uint8_t* row = bits + (shape.topDown() ? numScans - 1 - k : k) * stride;
                       std::memcpy(&surface.bgr[(size_t(dy) * size_t(surface.width) + size_t(sx1)) * 3],
                                   row + size_t(at.srcX + (sx1 - left)) * 3, bytes);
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
    std::optional<DibHeader> shape = readShape(info, why);
    if (!shape) return refuse(why);
    if (!bitmapSizeAllowed(shape->width, int32_t(std::min<int64_t>(numScans, INT32_MAX)), false, nullptr))
        return refuse("bitmap too large");

    Placement at{x, y, width, height, srcX, srcY};
    int64_t end = std::min<int64_t>(int64_t(startScan) + numScans, shape->rows());
    if (shape->bitCount == 24 && !dest->surface->monochrome) {
        drawRgbRows(*dest, at, *shape, static_cast<const uint8_t*>(bits), numScans, startScan, end);
        return int16_t(numScans);
    }
    std::vector<uint8_t> packed = packScans(*shape, info, static_cast<const uint8_t*>(bits), numScans);
    std::optional<Surface> image = decodeDib(packed, &why);
    if (!image) return refuse(why);
    drawScans(*dest, at, Scans{*image, numScans, shape->width, startScan, end});
    return int16_t(numScans);
}
