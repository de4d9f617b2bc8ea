/*
 * Checks how far pointers turn into native addresses and back, and which of them fault. The tests
 * allocate moveable global blocks, take the far pointer that GlobalLock gives, and follow it
 * through FarPtr or Win16ResolveFarPointer. faultOf runs a lambda and returns the text of its
 * fault, empty when there was none. Freed blocks matter as much as live ones, since a pointer kept
 * from before the free must go on faulting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel_test.h"

namespace {

using FarPointersTest = KernelTest;

// A locked moveable block that goes away with the test.
struct Block {
    // Locking needs the handle, so `handle` must stay declared before `base`: members are
    // initialised in the order of declaration.
    explicit Block(DWORD bytes) : handle(GlobalAlloc(GMEM_MOVEABLE, bytes)), base(GlobalLock(handle)) {}
    ~Block() { GlobalFree(handle); }
    HGLOBAL handle;
    FarPtr<void> base;
};

TEST_F(FarPointersTest, RangeChecksReachAcrossALargeBlock) {
    constexpr DWORD size = 0x30000;
    Block block(size);
    ASSERT_TRUE(block.base);
    const DWORD p = block.base.value();
    // A range resolves when offset + displacement + bytes is at most the block's size, so zero
    // bytes at the very end pass, while size - 3 with 4 bytes is one too many. In the last case 8
    // + 0xFFFFFFF8 is 0x100000000, which cut to 32 bits would be offset 0 and look valid.
    struct Case {
        DWORD farPointer, displacement, bytes;
        bool resolves;
    } cases[] = {
        {p, 0, size, true},
        {p, size - 4, 4, true},
        {p, size - 3, 4, false},
        {p, size, 0, true},
        {p, size, 1, false},
        {p + 0xFFFF, size - 0xFFFF - 1, 1, true},
        {p + 0xFFFF, size - 0xFFFF, 1, false},
        {p, 0xFFFFFFFF, 2, false},  // no 32-bit wrap back into the block
        {p + 8, 0xFFFFFFF8, 1, false},
    };
    auto* bytes = static_cast<std::byte*>(Win16ResolveFarPointer(p, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.farPointer << " + " << c.displacement << " (" << c.bytes << ")");
        void* native = nullptr;
        std::string fault = faultOf([&] { native = Win16ResolveFarPointer(c.farPointer, c.displacement, c.bytes); });
        if (c.resolves) {
            EXPECT_EQ(fault, "");
            EXPECT_EQ(native, bytes + LOWORD(c.farPointer) + c.displacement);
        } else {
            // 196608 is 0x30000 in decimal, so this text has to change together with `size`.
            EXPECT_NE(fault.find("overrun the 196608-byte block"), std::string::npos) << fault;
        }
    }
}

TEST_F(FarPointersTest, IndexingPastTheFirst64KiBReachesTheRightByte) {
    Block block(0x20000);
    FarPtr<BYTE> bytes = far_cast<BYTE>(block.base);
    // A 16-bit index would drop the top digit and write at 0xABCD.
    bytes[0x1ABCD] = 0x42;
    EXPECT_EQ(static_cast<BYTE*>(bytes.get())[0x1ABCD], 0x42);
    EXPECT_NE(faultOf([&] { bytes[0x20000] = 1; }), "");
    FarPtr<DWORD> words = far_cast<DWORD>(block.base);
    EXPECT_NE(faultOf([&] { (void)words[0x40000000]; }), "") << "an index times the size must not wrap to 0";
}

TEST_F(FarPointersTest, InvalidPointersFaultWithTheirReason) {
    Block live(16);
    HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 16);
    // Taken while the block is alive, so that the selector can be tried again after the free.
    WORD freedSelector = GlobalLock(freed).selector();
    GlobalFree(freed);
    FARPROC proc = MakeProcInstance(+[] { return 0; }, 0);

    // MAKELONG(0, x) puts x where the selector belongs, with offset 0. The overrun case asks for
    // one byte at offset 16 of a 16-byte block.
    struct Case {
        DWORD farPointer;
        const char* reason;
    } cases[] = {
        {0, "null pointer"},
        {DWORD(MAKELONG(0, live.handle)), "is a global handle, not a selector"},
        {0x12340000, "is not a selector"},
        {0x00070000, "is reserved"},
        {0xFFFF0000, "selector not allocated"},
        {DWORD(MAKELONG(0, freedSelector)), "selector of a freed block"},
        {proc.value, "far procedure segment"},
        {live.base.value() + 16, "overrun"},
    };
    // Resolved once, so that the overrun is caught with its block fresh in mind.
    EXPECT_NE(Win16ResolveFarPointer(live.base.value(), 0, 16), nullptr);
    for (const Case& c : cases) {
        std::string fault = faultOf([&] { Win16ResolveFarPointer(c.farPointer, 0, 1); });
        char name[32];
        std::snprintf(name, sizeof name, "far pointer 0x%08X: ", unsigned(c.farPointer));
        // rfind from position 0 can match at the start alone, so the message must open with the
        // pointer's value.
        EXPECT_EQ(fault.rfind(name, 0), 0u) << fault;
        EXPECT_NE(fault.find(c.reason), std::string::npos) << fault;
    }
    FreeProcInstance(proc);
}

TEST_F(FarPointersTest, NullResolvesToNothingButFaultsWhenDereferenced) {
    FarPtr<int> null = nullptr;
    EXPECT_EQ(null.get(), nullptr);
    EXPECT_NE(faultOf([&] { (void)*null; }), "");
}

TEST_F(FarPointersTest, StalePointerKeepsFaultingWhileOtherBlocksComeAndGo) {
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 64);
    FarPtr<int> stale = far_cast<int>(GlobalLock(first));
    *stale = 7;
    GlobalFree(first);

    std::vector<HGLOBAL> others;
    // Odd rounds free the oldest block, so 50 of the 100 are still alive at the end. If an
    // allocation were given the stale selector again, the old pointer would resolve into another
    // block.
    for (int round = 0; round < 100; ++round) {
        others.push_back(GlobalAlloc(GMEM_MOVEABLE, 64));
        if (round % 2) {
            GlobalFree(others.front());
            others.erase(others.begin());
        }
        ASSERT_NE(faultOf([&] { (void)*stale; }), "") << "after " << round + 1 << " allocations";
    }
    for (HGLOBAL h : others) GlobalFree(h);
}

// Far pointers are answered inline from the blocks resolved lately: a block
// followed many times and then freed must fault on the very next use, and the
// remembered block must still refuse a range past its end.
TEST_F(FarPointersTest, ARecentlyFollowedBlockFaultsOnceFreedAndRefusesOverruns) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
    FarPtr<int> p = far_cast<int>(GlobalLock(block));
    // Sixteen 4-byte ints fill the 64 bytes, so p[16] begins just past the end.
    for (int i = 0; i < 16; ++i) p[DWORD(i)] = i;
    EXPECT_EQ(p[15], 15);
    EXPECT_NE(faultOf([&] { (void)p[16]; }), "");
    EXPECT_EQ(*p, 0);

    GlobalFree(block);
    EXPECT_NE(faultOf([&] { (void)*p; }).find("selector of a freed block"), std::string::npos);
}

TEST_F(FarPointersTest, NativeAddressesMapBackToTheirFarPointer) {
    Block small(100);
    Block large(0x20000);
    int elsewhere = 0;
    auto* s = static_cast<std::byte*>(small.base.get());
    auto* l = static_cast<std::byte*>(large.base.get());
    // An expected 0 means that no far pointer names the address; l + 0x10000 would need offset
    // 65536, one more than 16 bits hold.
    struct Case {
        const void* native;
        DWORD expected;
    } cases[] = {
        {s, small.base.value()},
        {s + 99, small.base.value() + 99},
        {s + 100, 0},                         // one past the end lies in no block
        {l + 0xFFFF, large.base.value() + 0xFFFF},
        {l + 0x10000, 0},                     // inside, but no 16-bit offset names it
        {&elsewhere, 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Win16FarPointerOf(c.native), c.expected) << c.native;
    // Mapping an address back and following the result must lead to the same byte.
    EXPECT_EQ(FarPtr<std::byte>::of(s + 5).get(), s + 5);
}

}  // namespace
