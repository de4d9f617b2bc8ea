// The selector table: one flat array of segment descriptors behind global
// memory, far pointers and the far procedure segment.
//
// Invariants:
// - Index 0 is never used, so neither a selector nor a handle is ever 0.
// - A selector is (index << 3) | 7; a moveable block's handle is (index << 3) | 6
//   and a fixed block's handle is its selector. The low bits tell the two forms
//   apart, so a handle used as a selector (or the reverse) is caught.
// - Indices come from HandleSlots: a released one joins the back of a FIFO
//   queue, so a stale selector keeps faulting for as long as the table allows
//   before its index returns; one never handed out has no descriptor yet.
// - Every member is guarded by `mutex`; callers hold it around each use.
//   `recentBlocks` is the one exception: it is read without the lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "kernel/handle_slots.h"
#include "kernel/recent_blocks.h"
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

class SelectorTable {
public:
    SelectorTable();

    std::mutex mutex;
    RecentBlocks& recentBlocks = recentFarBlocks;

    // The index that has waited longest, now describing `segment`; none when
    // every index is in use.
    std::optional<unsigned> allocate(Segment segment);
    void release(unsigned index);
    // The descriptor of an index handed out at least once (whatever its kind
    // now), else null: an index never handed out is Unused, and 0 or one past
    // 8191 is reserved.
    Segment* at(unsigned index);

    struct Location {
        unsigned index;
        DWORD offset;
    };
    // The data block holding a native address, and the address's offset in it.
    std::optional<Location> locate(const void* native) const;
    int count(SegmentKind kind) const;

private:
    // Descriptors are made as their indices are first handed out: a process
    // uses a few dozen of the 8191, and a table written whole at start cost
    // more page faults than all its use.
    HandleSlots<Segment> segments_{1, kSegmentCount};
    std::map<const std::byte*, unsigned> byAddress_;  // block base -> index
};

// Inline: every far pointer the platform follows asks for it.
inline SelectorTable& selectorTable() {
    static SelectorTable instance;
    return instance;
}

}  // namespace win16::kernel
