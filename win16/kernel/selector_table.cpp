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
    unsigned index;
    if (nextUnused_ < kSegmentCount) {
        index = nextUnused_;
    } else {
        if (free_.empty()) return std::nullopt;
        // Only looked at here; the index leaves the queue once its descriptor is known to exist.
        index = free_.front();
    }
    Segment& slot = *at(index);  // may throw std::bad_alloc, with nothing changed yet
    // A released index is always below kSegmentCount, so it cannot equal nextUnused_ once that has
    // reached the limit.
    if (index == nextUnused_) ++nextUnused_;
    else free_.pop();
    recentBlocks.forget();
    if (segment.bytes) byAddress_.emplace(segment.bytes.get(), index);
    slot = std::move(segment);
    return index;
}

// The index must be one that allocate returned. The map entry is erased while the block's address
// is still at hand, since the assignment after it frees the bytes.
void SelectorTable::release(unsigned index) {
    Segment& segment = *at(index);
    recentBlocks.forget();
    if (segment.bytes) byAddress_.erase(segment.bytes.get());
    segment = Segment{};
    segment.kind = SegmentKind::Freed;
    free_.push(WORD(index));
}

Segment* SelectorTable::at(unsigned index) {
    if (index == 0 || index >= kSegmentCount) return nullptr;
    std::unique_ptr<Segment[]>& chunk = chunks_[index / kChunk];
    // Value-initialised, so a new chunk starts out with every descriptor Unused.
    if (!chunk) chunk = std::make_unique<Segment[]>(kChunk);
    return &chunk[index % kChunk];
}

std::optional<SelectorTable::Location> SelectorTable::locate(const void* native) const {
    auto address = static_cast<const std::byte*>(native);
    auto after = byAddress_.upper_bound(address);
    if (after == byAddress_.begin()) return std::nullopt;
    // The last block starting at or below the address is the only candidate. For a block at 0x1000
    // of 0x20 bytes, 0x101F gives offset 0x1F, while 0x1020 is refused below.
    auto [base, index] = *std::prev(after);
    // Compared as integers: the address may belong to no block at all.
    auto offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base);
    if (offset >= chunks_[index / kChunk][index % kChunk].size) return std::nullopt;
    return Location{index, DWORD(offset)};
}

int SelectorTable::count(SegmentKind kind) const {
    int found = 0;
    for (const std::unique_ptr<Segment[]>& chunk : chunks_) {
        // A chunk not yet made stands for 256 unused descriptors. Index 0 is included in the
        // Unused count.
        if (!chunk) found += kind == SegmentKind::Unused ? int(kChunk) : 0;
        else found += int(std::count_if(chunk.get(), chunk.get() + kChunk, [kind](const Segment& s) { return s.kind == kind; }));
    }
    return found;
}

}  // namespace win16::kernel
