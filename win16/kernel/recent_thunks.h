// The far procedures called lately, kept by the library behind
// Win16ResolveTypedFarProc, so that no program depends on their layout: the
// host's abort and progress procedures are called once a row, and a look-up
// under the thunk table's lock cost more than the procedures themselves.
//
// Written only under the thunk table's lock; every registration and release
// forgets all slots, so a freed value always misses here and faults in the
// table. Readers use the sequence counter as a sequence lock: one that sees it
// odd, or changed, asks the table instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "kernel/sequence_lock.h"

namespace win16 {

class RecentThunks {
public:
    using NativeProc = void (*)();  // Win16NativeProc
    struct Entry {
        NativeProc proc;
        uint32_t signature;  // 0: untyped
        void* context;
    };

    // The entry of `value` when it is remembered.
    std::optional<Entry> find(uint32_t value) const {
        const Slot& slot = slots_[value % kSlots];
        const unsigned before = sequence_.readBegin();
        const uint32_t remembered = slot.value.load(std::memory_order_relaxed);
        const Entry entry{slot.proc.load(std::memory_order_relaxed), slot.signature.load(std::memory_order_relaxed),
                          slot.context.load(std::memory_order_relaxed)};
        if (!sequence_.readValid(before)) return std::nullopt;
        if (remembered != value || !entry.proc) return std::nullopt;
        return entry;
    }
    void remember(uint32_t value, const Entry& entry) {
        Slot& slot = slots_[value % kSlots];
        sequence_.writeBegin();
        slot.value.store(value, std::memory_order_relaxed);
        slot.proc.store(entry.proc, std::memory_order_relaxed);
        slot.signature.store(entry.signature, std::memory_order_relaxed);
        slot.context.store(entry.context, std::memory_order_relaxed);
        sequence_.writeEnd();
    }
    void forget() {
        sequence_.writeBegin();
        for (Slot& slot : slots_) slot.proc.store(nullptr, std::memory_order_relaxed);
        sequence_.writeEnd();
    }

private:
    static constexpr unsigned kSlots = 8;

    struct Slot {
        std::atomic<uint32_t> value{0};
        std::atomic<NativeProc> proc{nullptr};
        std::atomic<uint32_t> signature{0};
        std::atomic<void*> context{nullptr};
    };
    kernel::SequenceLock sequence_;
    Slot slots_[kSlots];
};

// The library's one instance; constant-initialised, so it is usable before any
// constructor of the library has run.
extern RecentThunks recentFarProcs;

}  // namespace win16
