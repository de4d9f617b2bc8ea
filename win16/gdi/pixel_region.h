// A set of pixels as pixman's banded 32-bit region: what an HRGN holds, and
// what a DC may paint (its visible area, its clip).
//
// A PixelRegion owns its pixman_region32_t; copies are deep. Coordinates are
// 32-bit inside, so moving a region past the 16-bit range loses nothing until
// its box is read back. An operation that runs out of memory leaves the region
// broken, as pixman does: empty, of kind ERROR, until it is set anew, and a
// region made from a broken one is broken too.
#pragma once

#include <pixman.h>

#include <memory>

#include "win16/windows.h"

namespace win16::gdi {

// Unions of many small rectangles (a mask built pixel by pixel) would cost a
// pass over the whole band list each; while a region only grows that way, its
// rows are kept as sorted spans instead and turned into pixman's bands on the
// first read, so that such a build grows about linearly with its rectangles.
class RowSpans;

class PixelRegion {
public:
    PixelRegion();
    // An empty rectangle gives an empty region; the corners may come in any order.
    PixelRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);
    PixelRegion(const PixelRegion& other);
    PixelRegion& operator=(const PixelRegion& other);
    ~PixelRegion();

    pixman_region32_t* get() {
        settle();
        return &r_;
    }
    const pixman_region32_t* get() const { return read(); }
    // pixman takes non-const pointers even where it only reads.
    pixman_region32_t* read() const {
        settle();
        return &r_;
    }

    bool empty() const;
    void setRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Adds a rectangle (left < right, top < bottom); cheap for a region that
    // only grows by small rectangles.
    void unionRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void intersect(const PixelRegion& other) {
        track(!broken_ && !other.broken() && pixman_region32_intersect(get(), get(), other.read()),
              "intersecting regions");
    }
    void translate(int32_t dx, int32_t dy) { pixman_region32_translate(get(), dx, dy); }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION; ERROR when broken.
    int16_t kind() const;

    bool broken() const { return broken_; }
    // The answer of a pixman operation that wrote this region: false breaks it,
    // with a trace line naming `what`. A failure a test injects counts as false.
    bool track(bool done, const char* what) const;
    // A pixman operation that succeeded has written the whole region anew:
    // whatever broke it before is gone.
    void rewritten() { broken_ = false; }

private:
    void settle() const;

    mutable pixman_region32_t r_;
    mutable bool broken_ = false;
    mutable std::unique_ptr<RowSpans> rows_;  // while set, r_ is empty and the region is these rows
};

}  // namespace win16::gdi
