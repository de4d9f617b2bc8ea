// BitBlt and StretchBlt: copies between DCs with colour/monochrome conversion.
//
// Each destination pixel takes the source pixels that map onto it (nearest
// pixel; more than one only when shrinking). The stretch mode merges those:
// BLACKONWHITE ANDs them, so black survives; WHITEONBLACK ORs them, so white
// does; COLORONCOLOR keeps the first. Merging happens in the source's colours,
// conversion to the destination's afterwards.
#include <string>
#include <vector>

#include "gdi/painter.h"
#include "kernel/hex_text.h"
#include "kernel/trace.h"

using namespace win16::gdi;

namespace {

struct Span {
    int32_t first, end;  // source coordinates, end exclusive
};

// The source span of each destination coordinate 0 .. to-1.
std::vector<Span> spans(int32_t start, int32_t from, int32_t to, bool merge) {
    std::vector<Span> out(static_cast<size_t>(to));
    for (int32_t d = 0; d < to; ++d) {
        int32_t first = int32_t(int64_t(d) * from / to);
        int32_t end = int32_t(int64_t(d + 1) * from / to);
        if (!merge || end <= first) end = first + 1;
        out[size_t(d)] = Span{start + first, start + end};
    }
    return out;
}

COLORREF convert(COLORREF c, const DCObject& src, const DCObject& dest) {
    bool srcMono = src.surface->monochrome, destMono = dest.surface->monochrome;
    if (srcMono && !destMono) return c == kBlack ? dest.textColor : dest.bkColor;
    if (!srcMono && destMono) return c == src.bkColor ? kWhite : kBlack;
    return dest.surface->fit(c);
}

BOOL blit(const char* caller, HDC destDC, int32_t x, int32_t y, int32_t width, int32_t height, HDC srcDC,
          int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight, DWORD rop) {
    auto* dest = find<DCObject>(destDC, caller);
    auto* src = find<DCObject>(srcDC, caller);
    if (!dest || !src) return FALSE;
    if (rop != DWORD(SRCCOPY)) {
        win16::trace(std::string(caller) + ": only SRCCOPY is supported, not " + win16::hexDword(rop));
        return FALSE;
    }
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) {
        win16::trace(std::string(caller) + ": mirroring (negative sizes) is not supported");
        return FALSE;
    }
    if (width == 0 || height == 0) return TRUE;
    if (srcWidth == 0 || srcHeight == 0) return FALSE;

    // A copy within one surface reads what was there before the copy began.
    const Surface* from = src->surface;
    Surface snapshot;
    if (from == dest->surface) {
        snapshot = *from;
        from = &snapshot;
    }
    int16_t mode = dest->stretchMode;
    bool merge = mode != COLORONCOLOR;
    std::vector<Span> columns = spans(srcX + src->origin.x, srcWidth, width, merge);
    std::vector<Span> rows = spans(srcY + src->origin.y, srcHeight, height, merge);
    int32_t left = x + dest->origin.x, top = y + dest->origin.y;
    Surface& to = *dest->surface;

    forEachBox(paintableArea(*dest), left, top, left + width, top + height,
               [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                   for (int32_t dy = y1; dy < y2; ++dy) {
                       const Span& r = rows[size_t(dy - top)];
                       for (int32_t dx = x1; dx < x2; ++dx) {
                           const Span& c = columns[size_t(dx - left)];
                           bool any = false;
                           COLORREF merged = mode == WHITEONBLACK ? 0 : 0x00FFFFFF;
                           for (int32_t sy = r.first; sy < r.end; ++sy)
                               for (int32_t sx = c.first; sx < c.end; ++sx) {
                                   if (!from->contains(sx, sy)) continue;
                                   COLORREF p = from->at(sx, sy);
                                   merged = mode == WHITEONBLACK ? merged | p : merged & p;
                                   any = true;
                               }
                           // Source pixels off the source surface leave the destination as it was.
                           if (any) to.set(dx, dy, convert(merged, *src, *dest));
                       }
                   }
               });
    return TRUE;
}

}  // namespace

extern "C" BOOL BitBlt(HDC dest, int16_t x, int16_t y, int16_t width, int16_t height, HDC src, int16_t srcX,
                       int16_t srcY, DWORD rop) {
    return blit("BitBlt", dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

extern "C" BOOL StretchBlt(HDC dest, int16_t x, int16_t y, int16_t width, int16_t height, HDC src, int16_t srcX,
                           int16_t srcY, int16_t srcWidth, int16_t srcHeight, DWORD rop) {
    return blit("StretchBlt", dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}
