// An HRGN that USER owns for the length of one computation (a visible area, a
// part of an update region), deleted when it goes out of scope.
#pragma once

#include <utility>

#include "win16/windows.h"

namespace win16::user {

class OwnedRegion {
public:
    OwnedRegion() : handle_(CreateRectRgn(0, 0, 0, 0)) {}
    explicit OwnedRegion(const RECT& r) : handle_(CreateRectRgnIndirect(&r)) {}
    OwnedRegion(OwnedRegion&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    OwnedRegion& operator=(OwnedRegion&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    OwnedRegion(const OwnedRegion&) = delete;
    OwnedRegion& operator=(const OwnedRegion&) = delete;
    ~OwnedRegion() {
        if (handle_) DeleteObject(handle_);
    }

    static OwnedRegion copyOf(HRGN source) {
        OwnedRegion r;
        if (source) CombineRgn(r.handle_, source, 0, RGN_COPY);
        return r;
    }

    HRGN get() const { return handle_; }
    // Gives up ownership; the caller deletes the region.
    HRGN release() { return std::exchange(handle_, 0); }

    OwnedRegion& intersect(const OwnedRegion& other) { return combine(other.handle_, RGN_AND); }
    OwnedRegion& subtract(const OwnedRegion& other) { return combine(other.handle_, RGN_DIFF); }
    OwnedRegion& unite(const OwnedRegion& other) { return combine(other.handle_, RGN_OR); }
    OwnedRegion& intersect(const RECT& r) { return intersect(OwnedRegion(r)); }
    OwnedRegion& subtract(const RECT& r) { return subtract(OwnedRegion(r)); }
    OwnedRegion& offset(int16_t dx, int16_t dy) {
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
        return GetRgnBox(handle_, &r) <= NULLREGION;
    }

private:
    OwnedRegion& combine(HRGN other, int16_t mode) {
        CombineRgn(handle_, handle_, other, mode);
        return *this;
    }
    HRGN handle_ = 0;
};

}  // namespace win16::user
