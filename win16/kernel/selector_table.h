// The selector table: one flat array of segment descriptors behind global
// memory, far pointers and the far procedure segment.
//
// Invariants:
// - Index 0 is never used, so neither a selector nor a handle is ever 0.
// - A selector is (index << 3) | 7; a moveable block's handle is (index << 3) | 6
//   and a fixed block's handle is its selector. The low bits tell the two forms
//   apart, so a handle used as a selector (or the reverse) is caught.
// - A released index joins the back of a FIFO queue: a stale selector keeps
//   faulting for as long as the table allows before its index returns.
// - Every member is guarded by `mutex`; callers hold it around each use.
//   `recentBlocks` is the one exception: it is read without the lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>

#include "win16/windows.h"

namespace win16::kernel {

enum class SegmentKind : BYTE {
    Unused,  // never handed out
    Freed,   // handed out once and released
    Data,    // a global memory block
    Thunk,   // the far procedure segment: it holds no addressable bytes
};

struct Segment {
    SegmentKind kind = SegmentKind::Unused;
    bool moveable = false;
    bool discardable = false;
    WORD lockCount = 0;
    DWORD size = 0;
    std::unique_ptr<std::byte[]> bytes;  // null for a block of 0 bytes
};

constexpr unsigned kSegmentCount = 8192;  // indices 1..8191

constexpr WORD selectorOf(unsigned index) { return WORD((index << 3) | 7); }
constexpr WORD handleOf(unsigned index, bool moveable) {
    return moveable ? WORD((index << 3) | 6) : selectorOf(index);
}
constexpr bool hasSelectorForm(WORD value) { return (value & 7) == 7; }
constexpr bool hasMoveableHandleForm(WORD value) { return (value & 7) == 6; }
constexpr unsigned indexOf(WORD value) { return value >> 3; }

// The data blocks resolved lately, one slot per few selectors. A host or
// module touches the same records and row buffer through far pointers many
// times a call, and a look-up under the table's lock for each cost more than
// the work itself. Written only under the table's lock, and wholly forgotten by
// every allocate and release; read without it as a sequence lock: a reader
// that sees the sequence odd, or changed, asks the table instead.
class RecentBlocks {
public:
    // The native address of `bytes` bytes at `start` in the block of
    // `selector`, when that block is remembered and holds them; else null.
    std::byte* find(WORD selector, uint64_t start, DWORD bytes) const {
        const Slot& slot = slots_[slotOf(selector)];
        const unsigned before = sequence_.load(std::memory_order_acquire);
        const WORD remembered = slot.selector.load(std::memory_order_relaxed);
        std::byte* base = slot.base.load(std::memory_order_relaxed);
        const DWORD size = slot.size.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) || sequence_.load(std::memory_order_relaxed) != before) return nullptr;
        if (remembered != selector || !base || start + bytes > size) return nullptr;
        return base + start;
    }
    void remember(WORD selector, std::byte* base, DWORD size) {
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
    static unsigned slotOf(WORD selector) { return (selector >> 3) % kSlots; }
    void begin() {
        sequence_.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    void end() { sequence_.fetch_add(1, std::memory_order_release); }

    struct Slot {
        std::atomic<WORD> selector{0};
        std::atomic<std::byte*> base{nullptr};
        std::atomic<DWORD> size{0};
    };
    std::atomic<unsigned> sequence_{0};
    Slot slots_[kSlots];
};

class SelectorTable {
public:
    SelectorTable();

    std::mutex mutex;
    RecentBlocks recentBlocks;

    // The index that has waited longest, now describing `segment`; none when
    // every index is in use.
    std::optional<unsigned> allocate(Segment segment);
    void release(unsigned index);
    // The descriptor of an index in 1..8191 (whatever its kind), else null.
    Segment* at(unsigned index);

    struct Location {
        unsigned index;
        DWORD offset;
    };
    // The data block holding a native address, and the address's offset in it.
    std::optional<Location> locate(const void* native) const;
    int count(SegmentKind kind) const;

private:
    std::unique_ptr<Segment[]> segments_;
    std::queue<WORD> free_;
    std::map<const std::byte*, unsigned> byAddress_;  // block base -> index
};

// Inline: every far pointer the platform follows asks for it.
inline SelectorTable& selectorTable() {
    static SelectorTable instance;
    return instance;
}

}  // namespace win16::kernel
