/*
 * Allocates, locks, unlocks and frees global blocks and checks the numbers that link them: handle,
 * selector, size, flags and lock count. A handle from GlobalAlloc goes to GlobalLock for a far
 * pointer, and the pointer's selector leads back to the handle through GlobalHandle. Bad input
 * must give each call's failure value and a trace line, so the tests look at both. Failures armed
 * through wt count calls from the moment of arming.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "kernel_test.h"

namespace {

using GlobalHeapTest = KernelTest;

// What GlobalFlags answers for a moveable block of 0 bytes, with a lock count of 0 in the low
// byte.
constexpr UINT kDiscarded = 0x4000;

TEST_F(GlobalHeapTest, HandlesSelectorsAndGlobalHandleRoundTrip) {
    for (UINT flags : {UINT(GMEM_MOVEABLE), UINT(GMEM_FIXED), UINT(GHND), UINT(GPTR)}) {
        SCOPED_TRACE(flags);
        HGLOBAL handle = GlobalAlloc(flags, 32);
        ASSERT_NE(handle, 0);
        bool moveable = flags & GMEM_MOVEABLE;
        // The low three bits tell the kinds apart. Setting bit 0 gives the selector: a moveable
        // handle ending in 6 has a selector ending in 7, while a fixed handle is its own selector.
        EXPECT_EQ(handle & 7, moveable ? 6 : 7);
        FarPtr<void> p = GlobalLock(handle);
        EXPECT_EQ(p.offset(), 0);
        EXPECT_EQ(p.selector(), handle | 1);
        // The result packs the handle in the low word and the selector in the high word. Once the
        // block is freed the lookup gives 0.
        EXPECT_EQ(GlobalHandle(p.selector()), DWORD(MAKELONG(handle, p.selector())));
        EXPECT_EQ(GlobalSize(handle), 32u);
        EXPECT_EQ(GlobalFree(handle), 0);
        EXPECT_EQ(GlobalHandle(p.selector()), 0u);
    }
}

TEST_F(GlobalHeapTest, HandleAndSelectorFormsAreNotInterchangeable) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 8);
    WORD selector = GlobalLock(handle).selector();
    EXPECT_EQ(GlobalHandle(handle), 0u);
    EXPECT_FALSE(GlobalLock(selector));
    // GlobalFree returns 0 on success and the value it was given on failure, so a refused selector
    // comes back unchanged.
    EXPECT_EQ(GlobalFree(selector), selector);
    EXPECT_TRUE(traced("is the selector of a moveable block"));
    EXPECT_EQ(GlobalFree(handle), 0);
}

TEST_F(GlobalHeapTest, LocksAreCounted) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 8);
    // The low byte of the flags is the lock count.
    EXPECT_EQ(GlobalFlags(handle) & 0xFF, 0u);
    GlobalLock(handle);
    GlobalLock(handle);
    EXPECT_EQ(GlobalFlags(handle) & 0xFF, 2u);
    // After two locks the first unlock answers true because one lock remains, and the second false
    // because the count reached 0. A third also answers false, so only the trace line shows that
    // it was one too many.
    EXPECT_TRUE(GlobalUnlock(handle));
    EXPECT_FALSE(GlobalUnlock(handle));
    EXPECT_EQ(GlobalFlags(handle) & 0xFF, 0u);
    wt::clearTrace();
    EXPECT_FALSE(GlobalUnlock(handle));
    EXPECT_TRUE(traced("is not locked"));

    GlobalLock(handle);
    EXPECT_EQ(GlobalFree(handle), 0) << "a locked block is freed too";
}

TEST_F(GlobalHeapTest, NewMemoryIsZeroOnlyWhenAskedFor) {
    // Memory not asked to be zero is filled with 0xA5, so code that relies on fresh zeros shows
    // up.
    struct Case {
        UINT flags;
        BYTE fill;
    } cases[] = {{GMEM_MOVEABLE, 0xA5}, {GMEM_FIXED, 0xA5}, {GHND, 0}, {GPTR, 0}};
    for (const Case& c : cases) {
        HGLOBAL handle = GlobalAlloc(c.flags, 300);
        auto* bytes = static_cast<BYTE*>(GlobalLock(handle).get());
        EXPECT_TRUE(std::all_of(bytes, bytes + 300, [&](BYTE b) { return b == c.fill; })) << c.flags;
        GlobalFree(handle);
    }
}

TEST_F(GlobalHeapTest, SizeLimits) {
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, 0) << "a 0-byte moveable block stands for a discarded one";
    EXPECT_FALSE(GlobalLock(empty));
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_EQ(GlobalFlags(empty), kDiscarded);
    EXPECT_EQ(GlobalFree(empty), 0);

    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), 0);
    // The limit is inclusive: one byte more than 16 MiB is refused and exactly 16 MiB is granted.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, (16u << 20) + 1), 0);
    EXPECT_TRUE(traced("larger than the 16 MiB"));
    HGLOBAL largest = GlobalAlloc(GMEM_MOVEABLE, 16u << 20);
    ASSERT_NE(largest, 0);
    EXPECT_EQ(GlobalSize(largest), 16u << 20);
    GlobalFree(largest);
}

TEST_F(GlobalHeapTest, InvalidHandlesGiveTheFailureValueAndATrace) {
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 8);
    HGLOBAL freed = GlobalAlloc(GMEM_FIXED, 8);
    GlobalFree(freed);
    // The reasons follow from the low bits and the block's state. 0 and 0x1234 end in 0 and 4,
    // which no handle does, while 0xFFFE ends in 6 and has the form of a moveable handle without a
    // block behind it.
    struct Case {
        HGLOBAL handle;
        const char* reason;
    } cases[] = {
        {0, "is not a global handle"},
        {0x1234, "is not a global handle"},
        {HGLOBAL(moveable | 1), "is the selector of a moveable block"},
        {freed, "belongs to a freed block"},
        {0xFFFE, "was never allocated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        wt::clearTrace();
        EXPECT_FALSE(GlobalLock(c.handle));
        EXPECT_FALSE(GlobalUnlock(c.handle));
        EXPECT_EQ(GlobalSize(c.handle), 0u);
        EXPECT_EQ(GlobalFlags(c.handle), 0u);
        EXPECT_EQ(GlobalFree(c.handle), c.handle);
        // Each of the five calls must trace its refusal once; clearing the trace first keeps the
        // previous case's lines out of the count.
        EXPECT_EQ(wt::traceLines().size(), 5u);
        EXPECT_TRUE(traced(c.reason));
    }
    GlobalFree(moveable);
}

TEST_F(GlobalHeapTest, TheNthAllocationOrLockFailsOnce) {
    // The fault hits the third allocation only, so got[2] is 0 and the fourth succeeds. That is
    // why the cleanup at the end leaves got[2] out.
    wt::armFault(wt::FaultPoint::GlobalAlloc, 3);
    HGLOBAL got[4];
    for (HGLOBAL& h : got) h = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_NE(got[0], 0);
    EXPECT_NE(got[1], 0);
    EXPECT_EQ(got[2], 0);
    EXPECT_NE(got[3], 0);
    EXPECT_TRUE(traced("failure injected"));

    wt::armFault(wt::FaultPoint::GlobalLock, 2);
    EXPECT_TRUE(GlobalLock(got[0]));
    EXPECT_FALSE(GlobalLock(got[0]));
    EXPECT_TRUE(GlobalLock(got[0]));
    EXPECT_EQ(GlobalFlags(got[0]) & 0xFF, 2u) << "the failed lock is not counted";

    wt::armFault(wt::FaultPoint::GlobalAlloc, 1);
    wt::resetFaults();
    HGLOBAL after = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_NE(after, 0) << "resetFaults disarms";
    for (HGLOBAL h : {got[0], got[1], got[3], after}) GlobalFree(h);
}

TEST_F(GlobalHeapTest, LiveBlocksAreCounted) {
    // Counting from the number found at the start keeps the test independent of blocks that are
    // already alive.
    int before = wt::liveGlobalBlocks();
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 4);
    HGLOBAL b = GlobalAlloc(GMEM_FIXED, 4);
    EXPECT_EQ(wt::liveGlobalBlocks(), before + 2);
    GlobalFree(a);
    GlobalFree(b);
    EXPECT_EQ(wt::liveGlobalBlocks(), before);
}

TEST_F(GlobalHeapTest, UnlockSegmentUnlocksASelectorAndIgnoresTheOwnDataSegment) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 4);
    WORD selector = GlobalLock(handle).selector();
    // This value is passed over, so the block's single lock is still there until its own selector
    // is given.
    UnlockSegment(0xFFFF);
    EXPECT_EQ(GlobalFlags(handle) & 0xFF, 1u);
    UnlockSegment(selector);
    EXPECT_EQ(GlobalFlags(handle) & 0xFF, 0u);
    GlobalFree(handle);
}

}  // namespace
