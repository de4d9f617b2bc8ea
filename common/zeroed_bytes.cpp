#include "qm5/zeroed_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace qm5 {

namespace {

constexpr size_t kRecycledFrom = size_t(1) << 20;

// Whether the first whole page of a block is there: in a block written, or
// made ready, it is; in a frame never drawn into, it is not.
bool resident(const void* block, size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    auto first = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    if (first + page > reinterpret_cast<uintptr_t>(block) + bytes) return false;
    unsigned char in = 0;
    return mincore(reinterpret_cast<void*>(first), page, &in) == 0 && (in & 1);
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
    if (--freed.recyclers == 0) std::free(std::exchange(freed.block, nullptr));
}

// calloc hands out a large block as fresh pages, which need no zeroing, and a
// recycled one zeroed: whoever reads a block before writing it reads zeros.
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
    void* block = std::calloc(bytes ? bytes : 1, 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void freeZeroed(void* block, size_t bytes) noexcept {
    if (block && bytes >= kRecycledFrom) {
        std::lock_guard guard(freed.lock);
        // Zeroing a block that was never written would fault in all its pages.
        if (freed.recyclers > 0 && resident(block, bytes)) {
            std::free(std::exchange(freed.block, block));
            freed.bytes = bytes;
            return;
        }
    }
    std::free(block);
}

Prefault::Prefault(std::span<uint8_t> block) {
#ifdef MADV_POPULATE_WRITE
    // Smaller blocks fault in sooner than a thread starts.
    constexpr size_t kWorthAThread = size_t(512) << 10;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    auto first = (reinterpret_cast<uintptr_t>(block.data()) + page - 1) & ~(page - 1);
    auto end = (reinterpret_cast<uintptr_t>(block.data()) + block.size()) & ~(page - 1);
    // A block handed out again is there already.
    if (end <= first || end - first < kWorthAThread || resident(block.data(), block.size())) return;
    try {
        // A write fault on a page already there changes nothing, so the
        // writer may start at once. A piece at a time, so that a block given
        // up early (a device opened only to be measured) stops it soon.
        // Two cores share a block of some megabytes, each taking a half.
        static constexpr uintptr_t kPiece = uintptr_t(256) << 10, kSharedFrom = uintptr_t(2) << 20;
        auto work = std::make_unique<Work>();
        Work* shared = work.get();
        auto populate = [shared](uintptr_t from, uintptr_t to) {
            for (uintptr_t at = from; at < to && !shared->stop.load(std::memory_order_relaxed); at += kPiece)
                madvise(reinterpret_cast<void*>(at), std::min(kPiece, to - at), MADV_POPULATE_WRITE);
        };
        const uintptr_t middle = end - first >= kSharedFrom ? first + (end - first) / 2 / page * page : end;
        work->threads[0] = std::thread(populate, first, middle);
        if (middle < end) work->threads[1] = std::thread(populate, middle, end);
        work_ = std::move(work);
    } catch (const std::exception&) {
        // No thread to spare: the writer faults the pages in itself.
    }
#else
    (void)block;
#endif
}

void Prefault::finish() {
    if (!work_) return;
    work_->stop.store(true, std::memory_order_relaxed);
    for (std::thread& thread : work_->threads)
        if (thread.joinable()) thread.join();
    work_.reset();
}

Prefault& Prefault::operator=(Prefault&& other) noexcept {
    finish();
    work_ = std::move(other.work_);
    return *this;
}

Prefault::~Prefault() { finish(); }

}  // namespace qm5
