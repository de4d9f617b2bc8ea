// The data blocks that far pointers resolved to lately, kept by the library
// behind Win16ResolveFarPointer, so that no program depends on their layout.
//
// A host or module touches the same records and row buffer through far
// pointers many times a call, and a look-up under the selector table's lock for
// each cost more than the work itself. Slots are written only under the table's
// lock, and every allocate and release forgets all slots, so a pointer into
// freed or unknown memory always misses here and faults. Readers take no lock:
// the sequence counter works as a sequence lock, and a reader that sees it odd,
// or changed, asks the table instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "kernel/sequence_lock.h"

namespace win16 {

class RecentBlocks {
public:
    // The native address of `bytes` bytes at `start` in the block of
    // `selector`, when that block is remembered and holds them; else null.
    std::byte* find(uint16_t selector, uint64_t start, uint32_t bytes) const {
        const Set& set = sets_[setOf(selector)];
        const unsigned before = sequence_.readBegin();
        // The first way read whole before it is compared, so that its loads
        // need not wait for the comparison: it holds the block most often.
        uint16_t remembered = set.ways[0].selector.load(std::memory_order_relaxed);
        std::byte* base = set.ways[0].base.load(std::memory_order_relaxed);
        uint32_t size = set.ways[0].size.load(std::memory_order_relaxed);
        if (remembered != selector) {
            remembered = set.ways[1].selector.load(std::memory_order_relaxed);
            base = set.ways[1].base.load(std::memory_order_relaxed);
            size = set.ways[1].size.load(std::memory_order_relaxed);
        }
        if (!sequence_.readValid(before)) return nullptr;
        if (remembered != selector || !base || start + bytes > size) return nullptr;
        return base + start;
    }
    // The block remembered last goes first in its set, and the one before it
    // second: a record and a row buffer that share a set are both kept.
    void remember(uint16_t selector, std::byte* base, uint32_t size) {
        Set& set = sets_[setOf(selector)];
        sequence_.writeBegin();
        if (set.ways[0].selector.load(std::memory_order_relaxed) != selector) set.ways[1].take(set.ways[0]);
        set.ways[0].store(selector, base, size);
        sequence_.writeEnd();
    }
    void forget() {
        sequence_.writeBegin();
        for (Set& set : sets_)
            for (Way& way : set.ways) way.base.store(nullptr, std::memory_order_relaxed);
        sequence_.writeEnd();
    }

private:
    static constexpr unsigned kSets = 8;
    static unsigned setOf(uint16_t selector) { return (selector >> 3) % kSets; }

    struct Way {
        std::atomic<uint16_t> selector{0};
        std::atomic<std::byte*> base{nullptr};
        std::atomic<uint32_t> size{0};

        void store(uint16_t s, std::byte* b, uint32_t n) {
            selector.store(s, std::memory_order_relaxed);
            base.store(b, std::memory_order_relaxed);
            size.store(n, std::memory_order_relaxed);
        }
        void take(const Way& other) {
            store(other.selector.load(std::memory_order_relaxed), other.base.load(std::memory_order_relaxed),
                  other.size.load(std::memory_order_relaxed));
        }
    };
    struct Set {
        Way ways[2];
    };
    kernel::SequenceLock sequence_;
    Set sets_[kSets];
};

// The library's one instance; constant-initialised, so it is usable before any
// constructor of the library has run.
extern RecentBlocks recentFarBlocks;

}  // namespace win16
