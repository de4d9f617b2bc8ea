#include "qm5/zeroed_bytes.h"

#include <cstdlib>
#include <new>

namespace qm5 {

// calloc hands out a large block as fresh pages, which need no zeroing, and a
// recycled one zeroed: whoever reads a block before writing it reads zeros.
void* allocateZeroed(size_t bytes) {
    void* block = std::calloc(bytes ? bytes : 1, 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void freeZeroed(void* block, size_t) noexcept { std::free(block); }

}  // namespace qm5
