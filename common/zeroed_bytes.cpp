#include "qm5/zeroed_bytes.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace qm5 {

namespace {

// From here on a block is a mapping of its own: fresh pages, zero without a
// write, and given back to the system the moment it is freed, whatever the
// heap's own thresholds have grown to, so the peak of a large capture is what
// it holds and no more.
constexpr size_t kMappedFrom = size_t(1) << 20;

}  // namespace

void* allocateZeroed(size_t bytes) {
    void* block = nullptr;
    if (bytes >= kMappedFrom) {
        block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) block = nullptr;
    } else {
        block = std::calloc(bytes ? bytes : 1, 1);
    }
    if (!block) throw std::bad_alloc();
    return block;
}

void freeZeroed(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes >= kMappedFrom)
        munmap(block, bytes);
    else
        std::free(block);
}

}  // namespace qm5
