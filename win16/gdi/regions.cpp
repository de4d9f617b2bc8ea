// Regions: the HRGN calls and the DC's clip region.
#include <algorithm>
#include <string>

#include "gdi/objects.h"
#include "gdi/painter.h"
#include "kernel/trace.h"

using namespace win16::gdi;

namespace {

// Wraps PixelRegion values in RegionObject handles and leaves the set arithmetic to pixman. Calls
// that take a handle resolve it with find, and one that does not resolve ends in ERROR, FALSE or
// no action. SelectClipRgn puts a region into a DC, and GetClipBox reports the bounds of what that
// DC can paint. Pixman's coordinates are 32-bit, so bounds pass through clamp16 on their way into
// a RECT: 33000 becomes 32767, where a plain cast would wrap to -32536.
int16_t clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

extern "C" HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    return addObject(RegionObject{PixelRegion(left, top, right, bottom)});
}

extern "C" HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) {
        win16::trace("CreateRectRgnIndirect: null rectangle");
        return 0;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// Reshapes the existing object in place, so the handle stays the same. With no return value, the
// caller is not told when the handle fails to resolve.
extern "C" void SetRectRgn(HRGN region, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (auto* r = find<RegionObject>(region, "SetRectRgn")) r->region.setRect(left, top, right, bottom);
}

extern "C" int16_t CombineRgn(HRGN dest, HRGN a, HRGN b, int16_t mode) {
    auto* d = find<RegionObject>(dest, "CombineRgn");
    auto* ra = find<RegionObject>(a, "CombineRgn");
    if (!d || !ra) return ERROR;
    if (mode == RGN_COPY) {
        d->region = ra->region;
        return d->region.kind();
    }
    if (mode < RGN_AND || mode > RGN_DIFF) {
        win16::trace("CombineRgn: unknown mode " + std::to_string(mode));
        return ERROR;
    }
    // Looked up only now because RGN_COPY has already returned: a copy ignores b, which may then
    // be 0.
    auto* rb = find<RegionObject>(b, "CombineRgn");
    if (!rb) return ERROR;
    // What comes of a broken region is broken.
    if (ra->region.broken() || rb->region.broken()) {
        d->region.track(false, "in CombineRgn: a source region is broken");
        return ERROR;
    }
    // Growing a region by a rectangle, the way masks are built pixel by pixel.
    if (mode == RGN_OR && d == ra && d != rb && rb->region.kind() == SIMPLEREGION) {
        // A SIMPLEREGION is one rectangle, so its extents describe it completely and no area is
        // added by using them.
        const pixman_box32_t* e = pixman_region32_extents(rb->region.read());
        d->region.unionRect(e->x1, e->y1, e->x2, e->y2);
        return d->region.kind();
    }
    pixman_region32_t* out = d->region.get();
    pixman_region32_t* pa = ra->region.read();
    pixman_region32_t* pb = rb->region.read();
    bool done = false;
    switch (mode) {
    case RGN_AND: done = pixman_region32_intersect(out, pa, pb); break;
    case RGN_OR: done = pixman_region32_union(out, pa, pb); break;
    case RGN_DIFF: done = pixman_region32_subtract(out, pa, pb); break;
    case RGN_XOR: {
        // The two differences go into temporaries because dest may be the same region as a or b;
        // writing to out early would spoil the second subtraction. With a spanning x 0 to 10 and b
        // 5 to 15, onlyA is 0 to 5, onlyB is 10 to 15, and the union keeps both.
        PixelRegion onlyA, onlyB;
        done = pixman_region32_subtract(onlyA.get(), pa, pb) && pixman_region32_subtract(onlyB.get(), pb, pa) &&
               pixman_region32_union(out, onlyA.get(), onlyB.get());
        break;
    }
    }
    if (d->region.track(done, "in CombineRgn")) d->region.rewritten();
    return d->region.kind();
}

extern "C" int16_t OffsetRgn(HRGN region, int16_t dx, int16_t dy) {
    auto* r = find<RegionObject>(region, "OffsetRgn");
    if (!r) return ERROR;
    r->region.translate(dx, dy);
    return r->region.kind();
}

extern "C" int16_t GetRgnBox(HRGN region, RECT* box) {
    auto* r = find<RegionObject>(region, "GetRgnBox");
    // On ERROR the caller's box is left as it was.
    if (!r || !box || r->region.broken()) return ERROR;
    if (r->region.empty()) {
        *box = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    const pixman_box32_t* e = pixman_region32_extents(r->region.read());
    *box = RECT{clamp16(e->x1), clamp16(e->y1), clamp16(e->x2), clamp16(e->y2)};
    return r->region.kind();
}

extern "C" BOOL PtInRegion(HRGN region, int16_t x, int16_t y) {
    auto* r = find<RegionObject>(region, "PtInRegion");
    // Right and bottom ends are exclusive: a box 0, 0, 10, 10 holds (9, 9) but not (10, 10).
    return r && pixman_region32_contains_point(r->region.read(), x, y, nullptr);
}

extern "C" BOOL EqualRgn(HRGN a, HRGN b) {
    auto* ra = find<RegionObject>(a, "EqualRgn");
    auto* rb = find<RegionObject>(b, "EqualRgn");
    // Position counts as well as shape, so a region and its shifted twin are unequal.
    return ra && rb && pixman_region32_equal(ra->region.read(), rb->region.read());
}

extern "C" int16_t SelectClipRgn(HDC dc, HRGN region) {
    auto* d = find<DCObject>(dc, "SelectClipRgn");
    if (!d) return ERROR;
    // Handle 0 removes the clip, which differs from selecting an empty region.
    if (region == 0) {
        d->clip.reset();
        return SIMPLEREGION;
    }
    auto* r = find<RegionObject>(region, "SelectClipRgn");
    // Returning before the assignment keeps the DC's former clip when the handle is bad.
    if (!r) return ERROR;
    d->clip = r->region;
    return d->clip->kind();
}

// What drawing through the DC can reach, in its own coordinates: its clip
// region within what of its window is on the screen (or within its bitmap).
extern "C" int16_t GetClipBox(HDC dc, RECT* box) {
    auto* d = find<DCObject>(dc, "GetClipBox");
    if (!d || !box) return ERROR;
    PixelRegion area = paintableArea(*d);
    if (area.broken()) return ERROR;
    if (area.empty()) {
        *box = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // The area is in surface coordinates, so the DC's origin is subtracted before clamping: with
    // origin.x 100, a span of 0 to 1024 is reported as -100 to 924.
    const pixman_box32_t* e = pixman_region32_extents(area.read());
    *box = RECT{clamp16(e->x1 - d->origin.x), clamp16(e->y1 - d->origin.y), clamp16(e->x2 - d->origin.x),
                clamp16(e->y2 - d->origin.y)};
    return area.kind();
}
