// The data blocks that far pointers resolved to lately, read inline by every
// program built on the platform and written only by the platform library.
//
// A host or module touches the same records and row buffer through far
// pointers many times a call, and a call into the library and a look-up under
// the selector table's lock for each cost more than the work itself. The
// library writes a slot only under the table's lock, and every allocate and
// release forgets all slots, so a pointer into freed or unknown memory always
// misses here and faults in the library. Readers take no lock: the sequence
// counter works as a sequence lock, and a reader that sees it odd, or changed,
// asks the library instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace win16 {

class RecentBlocks {
public:
    // The native address of `bytes` bytes at `start` in the block of
    // `selector`, when that block is remembered and holds them; else null.
    std::byte* find(uint16_t selector, uint64_t start, uint32_t bytes) const {
        const Slot& slot = slots_[slotOf(selector)];
        const unsigned before = sequence_.load(std::memory_order_acquire);
        const uint16_t remembered = slot.selector.load(std::memory_order_relaxed);
        std::byte* base = slot.base.load(std::memory_order_relaxed);
        const uint32_t size = slot.size.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) || sequence_.load(std::memory_order_relaxed) != before) return nullptr;
        if (remembered != selector || !base || start + bytes > size) return nullptr;
        return base + start;
    }
    void remember(uint16_t selector, std::byte* base, uint32_t size) {
        Slot& slot = slots_[slotOf(selector)];
        begin();
        slot.selector.store(selector, std::memory_order_relaxed);
        slot.base.store(base, std::memory_order_relaxed);
        slot.size.store(size, std::memory_order_relaxed);
        end();
    }
    void forget() {
        begin();
        for (Slot& slot : slots_) slot.base.store(nullptr, std::memory_order_relaxed);
        end();
    }

private:
    static constexpr unsigned kSlots = 16;
    static unsigned slotOf(uint16_t selector) { return (selector >> 3) % kSlots; }
    void begin() {
        sequence_.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    void end() { sequence_.fetch_add(1, std::memory_order_release); }

    struct Slot {
        std::atomic<uint16_t> selector{0};
        std::atomic<std::byte*> base{nullptr};
        std::atomic<uint32_t> size{0};
    };
    std::atomic<unsigned> sequence_{0};
    Slot slots_[kSlots];
};

// The platform library's one instance; constant-initialised, so it is usable
// before any constructor of the library has run.
extern RecentBlocks recentFarBlocks;

}  // namespace win16
