// Byte blocks that start as zero without anybody writing the zeros.
//
// A large block comes as pages fresh from the system, which are zero and cost
// nothing until first touched, and value-initialising an element writes
// nothing, since it is zero already. A screen, a frame or an image written all
// over right after it is made is then touched once, by its writer, and a frame
// never written costs no memory at all. A block of a megabyte or more is a
// mapping of its own in huge pages where the kernel has them: a page fault
// costs more than drawing the 4 KB it brings, and a huge page comes in one.
// (With calloc's blocks instead, a 4K video frame grabbed to PPM took a tenth
// longer and the 8192 x 8192 still a twentieth: bench/peers.sh's pairs.)
// Hence also the one thing not to do with them: shrink a vector and grow it
// again, which leaves the old bytes in the regrown part instead of zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace qm5 {

// Throws std::bad_alloc when the block cannot be had.
void* allocateZeroed(size_t bytes);
void freeZeroed(void* block, size_t bytes) noexcept;

// While one of these lives (a capture), the large block freed last is kept
// and handed out again, zeroed, for a block of the same size, whose pages are
// then there already: a capture frees its frame, or its still, just before the
// host makes its image of the same size. When the last one goes, so does the
// kept block, and a process that lives on keeps no memory it does not use.
class RecycledBlocks {
public:
    RecycledBlocks();
    ~RecycledBlocks();
    RecycledBlocks(const RecycledBlocks&) = delete;
    RecycledBlocks& operator=(const RecycledBlocks&) = delete;
};

template <class T>
struct ZeroedAllocator {
    static_assert(std::is_trivial_v<T>, "only trivial elements are zero when their bytes are");
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}

    T* allocate(size_t n) { return static_cast<T*>(allocateZeroed(n * sizeof(T))); }
    void deallocate(T* block, size_t n) noexcept { freeZeroed(block, n * sizeof(T)); }

    // Every element lies in a zeroed block, so a value-initialised one is already in place.
    template <class U>
    void construct(U*) {}
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

// Pixels, frames and files in memory.
using Bytes = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

}  // namespace qm5
