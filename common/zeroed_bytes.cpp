#include "qm5/zeroed_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace qm5 {

namespace {

constexpr size_t kRecycledFrom = size_t(1) << 20;

// Whether the first whole page of a block is there: in a block written it is;
// in a frame never drawn into it is not.
bool resident(const void* block, size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    auto first = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    if (first + page > reinterpret_cast<uintptr_t>(block) + bytes) return false;
    unsigned char in = 0;
    return mincore(reinterpret_cast<void*>(first), page, &in) == 0 && (in & 1);
}

// The size of the kernel's transparent huge pages, when it has them and they
// are of a size worth rounding a block up to; else 0.
size_t hugePageSize() {
    static const size_t size = [] () -> size_t {
#if defined(__SANITIZE_ADDRESS__)
        return 0;  // blocks from malloc, whose ends AddressSanitizer guards
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return 0;
#endif
#endif
        FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "r");
        if (!file) return 0;
        unsigned long long bytes = 0;
        const bool read = std::fscanf(file, "%llu", &bytes) == 1;
        std::fclose(file);
        const bool usable = read && bytes >= 2 * size_t(sysconf(_SC_PAGESIZE)) && bytes <= (size_t(32) << 20) &&
                            (bytes & (bytes - 1)) == 0;
        return usable ? size_t(bytes) : 0;
    }();
    return size;
}

// Whole huge pages, the last one for a tail of at least half of one; a shorter
// tail takes small pages, so that no 2 MB are zeroed for a few hundred KB.
size_t mappedLength(size_t bytes, size_t huge) {
    const size_t tail = bytes % huge, page = size_t(sysconf(_SC_PAGESIZE));
    if (tail != 0 && tail < huge / 2) return (bytes + page - 1) / page * page;
    return (bytes + huge - 1) / huge * huge;
}

// A large block is a mapping of its own, aligned to huge pages, mostly made
// of them (mappedLength) and asking the kernel for them: each is one fault,
// zeroed in one go, where a block of small pages takes a fault for every 4 KB,
// and those faults cost a screen or a frame more than drawing it. Without huge
// pages (or with them turned off, when the kernel ignores the request) the
// same mapping simply takes small pages.
void* mapLarge(size_t bytes) {
    const size_t huge = hugePageSize();
    if (huge == 0) return std::calloc(bytes, 1);
    if (bytes > SIZE_MAX / 2) return nullptr;  // no such mapping, and the rounding would wrap
    const size_t length = mappedLength(bytes, huge);
    void* mapped = mmap(nullptr, length + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto raw = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (raw + huge - 1) & ~(huge - 1), end = start + length;
    if (start > raw) munmap(mapped, start - raw);
    if (raw + length + huge > end) munmap(reinterpret_cast<void*>(end), raw + length + huge - end);
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void unmapLarge(void* block, size_t bytes) {
    const size_t huge = hugePageSize();
    if (huge == 0) std::free(block);
    else munmap(block, mappedLength(bytes, huge));
}

// The large block freed last while a RecycledBlocks lives.
struct FreedBlock {
    std::mutex lock;
    int recyclers = 0;
    void* block = nullptr;
    size_t bytes = 0;
};
constinit FreedBlock freed;

}  // namespace

RecycledBlocks::RecycledBlocks() {
    std::lock_guard guard(freed.lock);
    ++freed.recyclers;
}

RecycledBlocks::~RecycledBlocks() {
    std::lock_guard guard(freed.lock);
    if (--freed.recyclers == 0 && freed.block) unmapLarge(std::exchange(freed.block, nullptr), freed.bytes);
}

// A new large block is fresh pages, which need no zeroing, and a recycled one
// is zeroed: whoever reads a block before writing it reads zeros.
void* allocateZeroed(size_t bytes) {
    if (bytes >= kRecycledFrom) {
        std::unique_lock guard(freed.lock);
        if (freed.block && freed.bytes == bytes) {
            void* block = std::exchange(freed.block, nullptr);
            guard.unlock();
            // Zeroing pages that are there costs a fraction of faulting in new ones.
            std::memset(block, 0, bytes);
            return block;
        }
    }
    void* block = bytes >= kRecycledFrom ? mapLarge(bytes) : std::calloc(bytes ? bytes : 1, 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void freeZeroed(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kRecycledFrom) {
        std::free(block);
        return;
    }
    void* dropped = block;
    size_t droppedBytes = bytes;
    {
        std::lock_guard guard(freed.lock);
        // Zeroing a block that was never written would fault in all its pages.
        if (freed.recyclers > 0 && resident(block, bytes)) {
            dropped = std::exchange(freed.block, block);
            droppedBytes = std::exchange(freed.bytes, bytes);
        }
    }
    if (dropped) unmapLarge(dropped, droppedBytes);
}

}  // namespace qm5
