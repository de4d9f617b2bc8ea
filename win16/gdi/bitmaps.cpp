// Bitmaps: creation, their bits, and loading them from a module's resources.
#include <cstring>
#include <string>

#include "gdi/bitmap_bits.h"
#include "gdi/painter.h"
#include "kernel/trace.h"

using namespace win16::gdi;

namespace {

HBITMAP newBitmap(int32_t width, int32_t height, bool monochrome, const char* caller) {
    std::string why;
    if (!bitmapSizeAllowed(width, height, monochrome, &why)) {
        win16::trace(std::string(caller) + ": " + std::to_string(width) + " x " + std::to_string(height) +
                     ": " + why);
        return 0;
    }
    return addObject(BitmapObject{Surface(int16_t(width), int16_t(height), monochrome), 0});
}

}  // namespace

// One plane of one bit is monochrome, anything else colour. Initial bits are read
// in the layout of GetBitmapBits, which only a monochrome or a 24-bit request
// shares; for any other depth they are ignored, since their length is unknown.
extern "C" HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPerPixel, const void* bits) {
    bool monochrome = planes == 1 && bitsPerPixel == 1;
    HBITMAP handle = newBitmap(width, height, monochrome, "CreateBitmap");
    if (!handle || !bits) return handle;
    if (!monochrome && !(planes == 1 && bitsPerPixel == 24)) {
        win16::trace("CreateBitmap: initial bits of " + std::to_string(planes) + " x " +
                     std::to_string(bitsPerPixel) + " bits ignored");
        return handle;
    }
    Surface& s = find<BitmapObject>(handle, "CreateBitmap")->surface;
    unpackBits(s, std::span(static_cast<const uint8_t*>(bits), size_t(s.widthBytes()) * size_t(s.height)));
    return handle;
}

// Compatible with what the DC draws on: a fresh memory DC holds a monochrome
// bitmap, so its compatible bitmaps are monochrome too, as on the original.
extern "C" HBITMAP CreateCompatibleBitmap(HDC dc, int16_t width, int16_t height) {
    auto* d = find<DCObject>(dc, "CreateCompatibleBitmap");
    if (!d) return 0;
    return newBitmap(width, height, d->surface->monochrome, "CreateCompatibleBitmap");
}

extern "C" LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
    auto* b = find<BitmapObject>(bitmap, "GetBitmapBits");
    if (!b || !bits || count <= 0) return 0;
    std::vector<uint8_t> packed = packBits(b->surface);
    size_t n = std::min(size_t(count), packed.size());
    std::memcpy(bits, packed.data(), n);
    return LONG(n);
}

extern "C" LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
    auto* b = find<BitmapObject>(bitmap, "SetBitmapBits");
    if (!b || !bits) return 0;
    Surface& s = b->surface;
    size_t n = std::min(size_t(count), size_t(s.widthBytes()) * size_t(s.height));
    unpackBits(s, std::span(static_cast<const uint8_t*>(bits), n));
    return LONG(n);
}

extern "C" HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    HRSRC resource = FindResource(instance, name, RT_BITMAP);
    if (!resource) return 0;
    DWORD size = SizeofResource(instance, resource);
    HGLOBAL block = LoadResource(instance, resource);
    if (!block) return 0;
    HBITMAP handle = 0;
    if (FarPtr<void> bytes = LockResource(block)) {
        std::string why;
        if (auto surface = decodeDib(std::span(static_cast<const uint8_t*>(bytes.get()), size), &why))
            handle = addObject(BitmapObject{std::move(*surface), 0});
        else
            win16::trace("LoadBitmap: resource " + std::to_string(resource) + ": " + why);
        GlobalUnlock(block);
    }
    FreeResource(block);
    return handle;
}
