// A GDI region owned by USER for the length of one computation.
#pragma once

#include <utility>

#include "win16/windows.h"

namespace win16::user {

// Wraps one GDI region handle and deletes it on destruction, so region arithmetic leaves nothing
// to free by hand. The set operations and offset change the region in place and return it for
// chaining. Copying is ruled out because two owners would delete the same handle; copyOf makes a
// separate region instead.
class Region {
public:
    Region() : handle_(CreateRectRgn(0, 0, 0, 0)) {}
    explicit Region(const RECT& r) : handle_(CreateRectRgnIndirect(&r)) {}
    Region(Region&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    // Swapping hands the old region to the source, whose destructor deletes it; moving onto itself
    // changes nothing.
    Region& operator=(Region&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    ~Region() {
        if (handle_) DeleteObject(handle_);
    }

    // A source of 0 yields an empty region, and the source stays with its caller.
    static Region copyOf(HRGN source) {
        Region r;
        if (source) CombineRgn(r.handle_, source, 0, RGN_COPY);
        return r;
    }

    HRGN get() const { return handle_; }
    // Gives up ownership; the caller deletes the region.
    HRGN release() { return std::exchange(handle_, 0); }

    Region& intersect(const Region& other) { return combine(other.handle_, RGN_AND); }
    Region& subtract(const Region& other) { return combine(other.handle_, RGN_DIFF); }
    Region& unite(const Region& other) { return combine(other.handle_, RGN_OR); }
    Region& intersect(const RECT& r) { return intersect(Region(r)); }
    Region& subtract(const RECT& r) { return subtract(Region(r)); }
    Region& offset(int16_t dx, int16_t dy) {
        OffsetRgn(handle_, dx, dy);
        return *this;
    }

    RECT box() const {
        RECT r{0, 0, 0, 0};
        GetRgnBox(handle_, &r);
        return r;
    }
    bool empty() const {
        RECT r{0, 0, 0, 0};
        // NULLREGION is 1 and ERROR is 0, so a failed query counts as empty too.
        return GetRgnBox(handle_, &r) <= NULLREGION;
    }

private:
    Region& combine(HRGN other, int16_t mode) {
        CombineRgn(handle_, handle_, other, mode);
        return *this;
    }
    HRGN handle_ = 0;
};

}  // namespace win16::user
