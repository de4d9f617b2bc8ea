// Regions: pixman's banded 32-bit regions behind the platform's HRGN.
//
// A Region owns its pixman_region32_t; copies are deep. Coordinates are 32-bit
// inside, so moving a region past the 16-bit range loses nothing until its box
// is read back.
#pragma once

#include <pixman.h>

#include "win16/windows.h"

namespace win16::gdi {

class Region {
public:
    Region() { pixman_region32_init(&r_); }
    // An empty rectangle gives an empty region; the corners may come in any order.
    Region(int32_t left, int32_t top, int32_t right, int32_t bottom);
    Region(const Region& other) {
        pixman_region32_init(&r_);
        pixman_region32_copy(&r_, &other.r_);
    }
    Region& operator=(const Region& other) {
        if (this != &other) pixman_region32_copy(&r_, &other.r_);
        return *this;
    }
    ~Region() { pixman_region32_fini(&r_); }

    pixman_region32_t* get() { return &r_; }
    const pixman_region32_t* get() const { return &r_; }
    // pixman takes non-const pointers even where it only reads.
    pixman_region32_t* read() const { return const_cast<pixman_region32_t*>(&r_); }

    bool empty() const { return !pixman_region32_not_empty(read()); }
    void setRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void intersect(const Region& other) { pixman_region32_intersect(&r_, &r_, other.read()); }
    void translate(int32_t dx, int32_t dy) { pixman_region32_translate(&r_, dx, dy); }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int16_t kind() const;

private:
    pixman_region32_t r_;
};

}  // namespace win16::gdi
