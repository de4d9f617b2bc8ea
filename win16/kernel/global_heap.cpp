// The global heap: GlobalAlloc and friends over the selector table.
//
// This is the one choke point for the platform's memory, so it is also where
// tests make allocation and locking fail. Blocks never move, but moveable blocks
// keep the original's discipline: they are named by a handle, reached through
// GlobalLock's far pointer, and their locks are counted.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "kernel/hex_text.h"
#include "kernel/injected_faults.h"
#include "kernel/selector_table.h"
#include "kernel/trace.h"
#include "win16/testing.h"

namespace {

using namespace win16::kernel;

constexpr DWORD kLargestBlock = 16u << 20;
// New memory is never zero unless asked for, so code that relies on zeros it
// did not request fails in tests rather than on someone's machine.
constexpr int kFreshFill = 0xA5;
// GlobalFlags: the block was allocated with 0 bytes, i.e. it is discarded.
constexpr UINT kFlagDiscarded = 0x4000;

// The live block a handle names, or null with a trace line. A fixed block's
// handle is its selector; a moveable block answers only to its handle form.
Segment* validBlock(SelectorTable& table, HGLOBAL handle, const char* caller) {
    auto refuse = [&](const char* why) -> Segment* {
        win16::trace(std::string(caller) + ": handle " + win16::hexWord(handle) + " " + why);
        return nullptr;
    };
    if (!hasMoveableHandleForm(handle) && !hasSelectorForm(handle)) return refuse("is not a global handle");
    Segment* segment = table.at(indexOf(handle));
    if (!segment || segment->kind == SegmentKind::Unused || segment->kind == SegmentKind::Thunk)
        return refuse("was never allocated");
    if (segment->kind == SegmentKind::Freed) return refuse("belongs to a freed block");
    if (segment->moveable != hasMoveableHandleForm(handle))
        return refuse(segment->moveable ? "is the selector of a moveable block, not its handle"
                                        : "is not the handle of this fixed block");
    return segment;
}

}  // namespace

extern "C" HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    auto refuse = [&](const std::string& why) -> HGLOBAL {
        win16::trace("GlobalAlloc(" + win16::hexWord(flags) + ", " + std::to_string(bytes) + "): " + why);
        return 0;
    };
    if (injectedFailure(win16::testing::FaultPoint::GlobalAlloc)) return refuse("failure injected by a test");
    bool moveable = flags & GMEM_MOVEABLE;
    if (bytes > kLargestBlock) return refuse("larger than the 16 MiB a block may have");
    if (bytes == 0 && !moveable) return refuse("a fixed block of 0 bytes");

    Segment segment;
    segment.kind = SegmentKind::Data;
    segment.moveable = moveable;
    segment.discardable = flags & GMEM_DISCARDABLE;
    segment.size = bytes;
    if (bytes > 0) {
        try {
            segment.bytes = std::make_unique_for_overwrite<std::byte[]>(bytes);
        } catch (const std::bad_alloc&) {
            return refuse("out of host memory");
        }
        std::memset(segment.bytes.get(), (flags & GMEM_ZEROINIT) ? 0 : kFreshFill, bytes);
    }

    SelectorTable& table = selectorTable();
    std::lock_guard guard(table.mutex);
    auto index = table.allocate(std::move(segment));
    if (!index) return refuse("every selector is in use");
    return handleOf(*index, moveable);
}

extern "C" FarPtr<void> GlobalLock(HGLOBAL handle) {
    if (injectedFailure(win16::testing::FaultPoint::GlobalLock)) {
        win16::trace("GlobalLock(" + win16::hexWord(handle) + "): failure injected by a test");
        return nullptr;
    }
    SelectorTable& table = selectorTable();
    std::lock_guard guard(table.mutex);
    Segment* block = validBlock(table, handle, "GlobalLock");
    if (!block) return nullptr;
    if (!block->bytes) {
        win16::trace("GlobalLock: block " + win16::hexWord(handle) + " is discarded (0 bytes)");
        return nullptr;
    }
    if (block->lockCount == 0xFF) {
        win16::trace("GlobalLock: block " + win16::hexWord(handle) + " is already locked 255 times");
        return nullptr;
    }
    ++block->lockCount;
    return FarPtr<void>::make(selectorOf(indexOf(handle)), 0);
}

extern "C" BOOL GlobalUnlock(HGLOBAL handle) {
    SelectorTable& table = selectorTable();
    std::lock_guard guard(table.mutex);
    Segment* block = validBlock(table, handle, "GlobalUnlock");
    if (!block) return FALSE;
    if (block->lockCount == 0) {
        win16::trace("GlobalUnlock: block " + win16::hexWord(handle) + " is not locked");
        return FALSE;
    }
    return --block->lockCount > 0;
}

extern "C" HGLOBAL GlobalFree(HGLOBAL handle) {
    SelectorTable& table = selectorTable();
    std::lock_guard guard(table.mutex);
    if (!validBlock(table, handle, "GlobalFree")) return handle;
    table.release(indexOf(handle));
    return 0;
}

extern "C" DWORD GlobalHandle(WORD selector) {
    SelectorTable& table = selectorTable();
    std::lock_guard guard(table.mutex);
    Segment* segment = hasSelectorForm(selector) ? table.at(indexOf(selector)) : nullptr;
    if (!segment || segment->kind != SegmentKind::Data) {
        win16::trace("GlobalHandle: " + win16::hexWord(selector) + " is not the selector of a live block");
        return 0;
    }
    return MAKELONG(handleOf(indexOf(selector), segment->moveable), selector);
}

extern "C" DWORD GlobalSize(HGLOBAL handle) {
    SelectorTable& table = selectorTable();
    std::lock_guard guard(table.mutex);
    Segment* block = validBlock(table, handle, "GlobalSize");
    return block ? block->size : 0;
}

extern "C" UINT GlobalFlags(HGLOBAL handle) {
    SelectorTable& table = selectorTable();
    std::lock_guard guard(table.mutex);
    Segment* block = validBlock(table, handle, "GlobalFlags");
    if (!block) return 0;
    UINT flags = block->lockCount;
    if (block->discardable) flags |= GMEM_DISCARDABLE;
    if (!block->bytes) flags |= kFlagDiscarded;
    return flags;
}

// -1 names the caller's own data segment, which here is no global block: there
// is nothing to unlock. Any other value is the selector of a locked block.
extern "C" void UnlockSegment(UINT segment) {
    if (segment == 0xFFFF) return;
    DWORD handle = GlobalHandle(WORD(segment));
    if (handle) GlobalUnlock(LOWORD(handle));
}

namespace win16::testing {
int liveGlobalBlocks() {
    SelectorTable& table = selectorTable();
    std::lock_guard guard(table.mutex);
    return table.count(SegmentKind::Data);
}
}  // namespace win16::testing
