// The selector table's bookkeeping: the FIFO of free indices and the map from
// native addresses back to blocks.
#include "kernel/selector_table.h"

#include <algorithm>

namespace win16 {

// constinit guarantees initialisation at compile time, so code that runs during program start-up
// can already use it.
constinit RecentBlocks recentFarBlocks;

}  // namespace win16

namespace win16::kernel {

SelectorTable::SelectorTable() = default;

std::optional<unsigned> SelectorTable::allocate(Segment segment) {
    auto index = segments_.take();  // may throw std::bad_alloc, with nothing changed yet
    if (!index) return std::nullopt;
    recentBlocks.forget();
    if (segment.bytes) byAddress_.emplace(segment.bytes.get(), *index);
    segments_[*index] = std::move(segment);
    return index;
}

void SelectorTable::release(unsigned index) {
    Segment& segment = segments_[index];
    recentBlocks.forget();
    if (segment.bytes) byAddress_.erase(segment.bytes.get());
    segment = Segment{};
    segment.kind = SegmentKind::Freed;
    segments_.release(index);
}

Segment* SelectorTable::at(unsigned index) { return segments_.find(index); }

std::optional<SelectorTable::Location> SelectorTable::locate(const void* native) const {
    auto address = static_cast<const std::byte*>(native);
    auto after = byAddress_.upper_bound(address);
    if (after == byAddress_.begin()) return std::nullopt;
    auto [base, index] = *std::prev(after);
    // Compared as integers: the address may belong to no block at all.
    auto offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base);
    if (offset >= segments_.find(index)->size) return std::nullopt;
    return Location{index, DWORD(offset)};
}

int SelectorTable::count(SegmentKind kind) const {
    int found = kind == SegmentKind::Unused ? int(segments_.capacity() - segments_.used()) : 0;
    segments_.forEach([&](const Segment& s) { found += s.kind == kind; });
    return found;
}

}  // namespace win16::kernel
