// The sequence lock of the library's look-up caches: one writer at a time (its
// table's lock keeps them in turn), readers that never wait. A reader notes the
// count, reads, and keeps what it read only when the count was even and has
// not moved since; a writer makes it odd for as long as it writes.
#pragma once

#include <atomic>

namespace win16::kernel {

class SequenceLock {
public:
    unsigned readBegin() const { return sequence_.load(std::memory_order_acquire); }
    // Whether what was read since `before` is whole.
    bool readValid(unsigned before) const {
        std::atomic_thread_fence(std::memory_order_acquire);
        return !(before & 1) && sequence_.load(std::memory_order_relaxed) == before;
    }
    void writeBegin() {
        sequence_.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    void writeEnd() { sequence_.fetch_add(1, std::memory_order_release); }

private:
    std::atomic<unsigned> sequence_{0};
};

}  // namespace win16::kernel
