// The selector table's bookkeeping: the FIFO of free indices and the map from
// native addresses back to blocks.
#include "kernel/selector_table.h"

#include <algorithm>

namespace win16 {

constinit RecentBlocks recentFarBlocks;

}  // namespace win16

namespace win16::kernel {

SelectorTable::SelectorTable() : segments_(std::make_unique<Segment[]>(kSegmentCount)) {
    for (unsigned index = 1; index < kSegmentCount; ++index) free_.push(WORD(index));
}

std::optional<unsigned> SelectorTable::allocate(Segment segment) {
    if (free_.empty()) return std::nullopt;
    unsigned index = free_.front();
    free_.pop();
    recentBlocks.forget();
    if (segment.bytes) byAddress_.emplace(segment.bytes.get(), index);
    segments_[index] = std::move(segment);
    return index;
}

void SelectorTable::release(unsigned index) {
    Segment& segment = segments_[index];
    recentBlocks.forget();
    if (segment.bytes) byAddress_.erase(segment.bytes.get());
    segment = Segment{};
    segment.kind = SegmentKind::Freed;
    free_.push(WORD(index));
}

Segment* SelectorTable::at(unsigned index) {
    if (index == 0 || index >= kSegmentCount) return nullptr;
    return &segments_[index];
}

std::optional<SelectorTable::Location> SelectorTable::locate(const void* native) const {
    auto address = static_cast<const std::byte*>(native);
    auto after = byAddress_.upper_bound(address);
    if (after == byAddress_.begin()) return std::nullopt;
    auto [base, index] = *std::prev(after);
    // Compared as integers: the address may belong to no block at all.
    auto offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base);
    if (offset >= segments_[index].size) return std::nullopt;
    return Location{index, DWORD(offset)};
}

int SelectorTable::count(SegmentKind kind) const {
    return int(std::count_if(segments_.get(), segments_.get() + kSegmentCount,
                             [kind](const Segment& s) { return s.kind == kind; }));
}

}  // namespace win16::kernel
