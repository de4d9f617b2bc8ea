// Far pointers: selector:offset values resolved to native addresses and back.
//
// Every far pointer the platform dereferences comes through here, so this is
// where a stale, forged or overrunning pointer becomes a fault instead of a read
// of memory that belongs to nobody.
#include <string>

#include "kernel/hex_text.h"
#include "kernel/selector_table.h"
#include "kernel/trace.h"

namespace {

using win16::kernel::SegmentKind;

[[noreturn]] void fault(DWORD farPointer, const std::string& reason) {
    win16::raiseFault("far pointer " + win16::hexDword(farPointer) + ": " + reason);
}

// A pointer into a block not resolved lately, or one that faults.
[[gnu::noinline]] std::byte* resolveThroughTable(DWORD farPointer, uint64_t start, DWORD bytes) {
    using namespace win16::kernel;
    SelectorTable& table = selectorTable();
    const WORD selector = HIWORD(farPointer);
    if (farPointer == 0) fault(farPointer, "null pointer");
    if (hasMoveableHandleForm(selector))
        fault(farPointer, win16::hexWord(selector) + " is a global handle, not a selector");
    if (!hasSelectorForm(selector)) fault(farPointer, win16::hexWord(selector) + " is not a selector");

    std::lock_guard guard(table.mutex);
    const unsigned index = indexOf(selector);
    if (index == 0 || index >= kSegmentCount) fault(farPointer, "selector " + win16::hexWord(selector) + " is reserved");
    Segment* segment = table.at(index);
    if (!segment) fault(farPointer, "selector not allocated");
    switch (segment->kind) {
    case SegmentKind::Unused: fault(farPointer, "selector not allocated");
    case SegmentKind::Freed: fault(farPointer, "selector of a freed block");
    case SegmentKind::Thunk: fault(farPointer, "selector of the far procedure segment, which holds no data");
    case SegmentKind::Data: break;
    }
    if (!segment->bytes) fault(farPointer, "block of 0 bytes (discarded)");
    if (start + bytes > segment->size) {
        fault(farPointer, std::to_string(bytes) + " bytes at offset " + std::to_string(start) +
                              " overrun the " + std::to_string(segment->size) + "-byte block");
    }
    table.recentBlocks.remember(selector, segment->bytes.get(), segment->size);
    return segment->bytes.get() + start;
}

}  // namespace

extern "C" void* Win16ResolveFarPointer(DWORD farPointer, DWORD displacement, DWORD bytes) {
    const uint64_t start = uint64_t(LOWORD(farPointer)) + displacement;
    if (std::byte* remembered = win16::recentFarBlocks.find(HIWORD(farPointer), start, bytes))
        return remembered;
    return resolveThroughTable(farPointer, start, bytes);
}

extern "C" DWORD Win16FarPointerOf(const void* native) {
    using namespace win16::kernel;
    if (!native) return 0;
    SelectorTable& table = selectorTable();
    std::lock_guard guard(table.mutex);
    auto location = table.locate(native);
    if (!location) return 0;
    // Only the first 64 KiB of a large block can be named by selector:offset.
    if (location->offset > 0xFFFF) {
        win16::trace("Win16FarPointerOf: offset " + std::to_string(location->offset) +
                     " of selector " + win16::hexWord(selectorOf(location->index)) +
                     " does not fit a far pointer");
        return 0;
    }
    return MAKELONG(location->offset, selectorOf(location->index));
}
