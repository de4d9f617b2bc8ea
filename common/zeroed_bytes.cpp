#include "qm5/zeroed_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>

namespace qm5 {

// calloc hands out a large block as fresh pages, which need no zeroing, and a
// recycled one zeroed: whoever reads a block before writing it reads zeros.
void* allocateZeroed(size_t bytes) {
    void* block = std::calloc(bytes ? bytes : 1, 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void freeZeroed(void* block, size_t) noexcept { std::free(block); }

Prefault::Prefault(std::span<uint8_t> block) {
#ifdef MADV_POPULATE_WRITE
    // Smaller blocks fault in sooner than a thread starts.
    constexpr size_t kWorthAThread = size_t(512) << 10;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    auto first = (reinterpret_cast<uintptr_t>(block.data()) + page - 1) & ~(page - 1);
    auto end = (reinterpret_cast<uintptr_t>(block.data()) + block.size()) & ~(page - 1);
    if (end <= first || end - first < kWorthAThread) return;
    // A block the heap handed out again is there already, at both ends at least.
    unsigned char firstIn = 0, lastIn = 0;
    if (mincore(reinterpret_cast<void*>(first), page, &firstIn) == 0 &&
        mincore(reinterpret_cast<void*>(end - page), page, &lastIn) == 0 && (firstIn & lastIn & 1))
        return;
    try {
        // A write fault on a page already there changes nothing, so the
        // writer may start at once.
        worker_ = std::thread([first, end] { madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE); });
    } catch (const std::system_error&) {
        // No thread to spare: the writer faults the pages in itself.
    }
#else
    (void)block;
#endif
}

Prefault& Prefault::operator=(Prefault&& other) noexcept {
    if (worker_.joinable()) worker_.join();
    worker_ = std::move(other.worker_);
    return *this;
}

Prefault::~Prefault() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace qm5
