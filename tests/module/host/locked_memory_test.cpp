/*
 * Checks that AllocLocked returns a block locked exactly once and that FreeLocked gives it back,
 * judged by the number of live global blocks before and after. Failed allocations and pointers
 * that name no block must leave that number as it was.
 */
#include "host/locked_memory.h"

#include "module_test_support.h"

namespace {

using LockedMemoryTest = ModuleTest;

TEST_F(LockedMemoryTest, BlockIsLockedUntilFreed) {
    const int blocks = win16::testing::liveGlobalBlocks();

    FarPtr<void> block = AllocLocked(70000);  // past 64 KiB: only the base is a far pointer

    ASSERT_FALSE(block.isNull());
    // GlobalHandle packs the handle in its low word.
    HGLOBAL handle = LOWORD(GlobalHandle(block.selector()));
    ASSERT_NE(handle, 0);
    EXPECT_EQ(block.offset(), 0);
    EXPECT_GE(GlobalSize(handle), 70000u);
    EXPECT_EQ(GlobalFlags(handle) & 0xFF, 1);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks + 1);

    FreeLocked(block);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks);
}

TEST_F(LockedMemoryTest, FailedAllocationOrLockLeavesNothing) {
    const int blocks = win16::testing::liveGlobalBlocks();
    // When the lock fails the allocation has already succeeded, so the block has to be released
    // before null is returned.
    for (auto point : {win16::testing::FaultPoint::GlobalAlloc, win16::testing::FaultPoint::GlobalLock}) {
        win16::testing::armFault(point, 1);
        EXPECT_TRUE(AllocLocked(16).isNull());
        win16::testing::resetFaults();
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks);
    }
}

TEST_F(LockedMemoryTest, FreeingNullOrAStrangePointerDoesNothing) {
    FarPtr<void> other = AllocLocked(16);
    // Counted with other alive, so freeing it by mistake would show.
    const int blocks = win16::testing::liveGlobalBlocks();

    FreeLocked(nullptr);
    FreeLocked(FarPtr<void>::make(0x7FF8, 0));

    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks);
    FreeLocked(other);
}

}  // namespace
