// The slots behind a table of 16-bit handles: far procedures, windows,
// selectors and GDI objects each keep their objects in one of these.
//
// Invariants:
// - Indices run from `first` to `end` - 1; each names one slot for good, and
//   a slot's address never changes (the table grows in blocks, never moves).
// - A new object gets a never-used index while any is left, and otherwise the
//   one released longest ago, so a stale handle keeps failing for as long as
//   the table allows before its index names something else. A table with a
//   reuse delay takes back a released index early, once more than that many
//   wait, and grows only when fewer do.
// - The slots hold their tables' own records, free ones included; what a free
//   slot holds is the table's business. The owner does any locking.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <queue>

namespace win16::kernel {

template <class Slot>
class HandleSlots {
public:
    // Released indices come back only once every index has been handed out.
    static constexpr size_t kReuseWhenFull = size_t(-1);

    HandleSlots(unsigned first, unsigned end, size_t reuseDelay = kReuseWhenFull)
        : first_(first), end_(end), reuseDelay_(reuseDelay), slots_(first), size_(first) {}

    // The index for a new object; none when every index is taken. The slot
    // is a fresh one, or as its last object's release left it.
    std::optional<unsigned> take() {
        const bool early = reuseDelay_ != kReuseWhenFull && released_.size() > reuseDelay_;
        if (!early && size_ < end_) {
            slots_.emplace_back();
            return size_++;
        }
        if (released_.empty()) return std::nullopt;
        const unsigned index = released_.front();
        released_.pop();
        return index;
    }
    // The index waits at the back of the queue of released ones.
    void release(unsigned index) { released_.push(index); }

    // The slot of an index handed out at least once, else null.
    Slot* find(unsigned index) { return index >= first_ && index < size_ ? &slots_[index] : nullptr; }
    const Slot* find(unsigned index) const { return index >= first_ && index < size_ ? &slots_[index] : nullptr; }
    Slot& operator[](unsigned index) { return slots_[index]; }

    // Indices handed out at least once, and the most there can be.
    unsigned used() const { return size_ - first_; }
    unsigned capacity() const { return end_ - first_; }

    // Every slot handed out at least once, in index order.
    template <class Visit>
    void forEach(Visit visit) const {
        for (unsigned i = first_; i < size_; ++i) visit(slots_[i]);
    }

private:
    unsigned first_;
    unsigned end_;
    size_t reuseDelay_;
    std::deque<Slot> slots_;  // indices below first_ hold unused slots
    unsigned size_;           // slots_.size(), which a look-up would work out each time
    std::queue<unsigned> released_;
};

}  // namespace win16::kernel
