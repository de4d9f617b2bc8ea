// An allocator for byte vectors whose elements start as zero: the block comes
// from calloc, which hands out a large block as fresh pages already zero and
// unmapped until first touched, and value-initialising an element writes
// nothing, since it is zero already. A screen that is painted all over right
// after it is made is then touched once, by the paint, not first by a fill.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace win16::gdi {

template <class T>
struct ZeroedAllocator {
    static_assert(std::is_trivial_v<T>, "only trivial elements are zero when their bytes are");
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}

    T* allocate(size_t n) {
        if (void* block = std::calloc(n ? n : 1, sizeof(T))) return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* block, size_t) { std::free(block); }

    // Every element lies in a block from calloc, so a value-initialised one is already in place.
    template <class U>
    void construct(U*) {}
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

}  // namespace win16::gdi
