#include "host/entry_point.h"

#include <algorithm>
#include <array>

#include "host/result_codes.h"
#include "module_test_support.h"

namespace {

using Block = std::array<BYTE, sizeof(PersistentBlock)>;

// A PersistentBlock's bytes that no reset or default could produce.
Block pattern(BYTE seed) {
    Block bytes;
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(i * 7 + seed);
    return bytes;
}

Block bytesOf(const PersistentBlock& block) {
    Block bytes;
    std::memcpy(bytes.data(), &block, bytes.size());
    return bytes;
}

void fill(PersistentBlock& block, const Block& bytes) {
    std::memcpy(static_cast<void*>(&block), bytes.data(), bytes.size());
}

const DWORD slotHighWord = 0xABCD0000;

// The host's side of the calls: an AcquireRecord, an AboutRecord and the
// PlatformData it points at, the data slot and the result word, all in global memory.
class EntryPointTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        about->platformData = platform.far();
        *slot = LONG(slotHighWord);
    }
    void TearDown() override {
        freeSlotBlock();
        ModuleTest::TearDown();
    }

    FarPtr<void> parameterBlockFor(int16_t selector) const {
        if (selector == acquireSelectorAbout) return about.far();
        return record.far();
    }
    int16_t call(int16_t selector) {
        *result = int16_t(0x5555);
        ENTRYPOINT1(selector, parameterBlockFor(selector), slot.far(), result.far());
        return *result;
    }

    HGLOBAL slotHandle() const { return LOWORD(*slot); }
    void freeSlotBlock() {
        if (slotHandle() != 0) {
            EXPECT_EQ(GlobalFree(slotHandle()), 0);
        }
        *slot = LONG(slotHighWord);
    }
    Block savedBlock() const {
        Block bytes{};
        FarPtr<BYTE> p = far_cast<BYTE>(GlobalLock(slotHandle()));
        if (p.isNull()) {
            ADD_FAILURE() << "the slot's block cannot be locked";
            return bytes;
        }
        std::memcpy(bytes.data(), p.get(), bytes.size());
        GlobalUnlock(slotHandle());
        return bytes;
    }
    void writeSavedBlock(const Block& bytes) {
        FarPtr<BYTE> p = far_cast<BYTE>(GlobalLock(slotHandle()));
        ASSERT_FALSE(p.isNull());
        std::memcpy(p.get(), bytes.data(), bytes.size());
        GlobalUnlock(slotHandle());
    }
    int lockCount() const { return GlobalFlags(slotHandle()) & 0xFF; }
    bool recordUntouched() const {
        for (size_t i = 0; i < sizeof(AcquireRecord); ++i)
            if (record.bytes()[i] != 0x55) return false;
        return true;
    }

    GlobalRecord<AcquireRecord> record;
    GlobalRecord<AboutRecord> about;
    GlobalRecord<PlatformData> platform;
    GlobalRecord<LONG> slot;
    GlobalRecord<int16_t> result;
};

struct SelectorCase {
    int16_t selector;
    int16_t result;
};

// Start and Continue are not among them: Start runs the capture dialog over the
// host's window and fills the block, Continue calls the host's procedures and
// moves rowsDelivered on, so their dispatch is seen through the phases' own
// tests and a whole acquisition.
const SelectorCase everySelector[] = {
    {acquireSelectorAbout, resultSuccess},
    {acquireSelectorFinish, resultSuccess},
    {acquireSelectorPrepare, resultSuccess},  // the sentinel offer is plenty
    {5, resultBadSelector},
    {-1, resultBadSelector},
};

TEST_F(EntryPointTest, FirstCallOfAnySelectorMakesAResetBlock) {
    const Block before = pattern(3);
    for (const SelectorCase& c : everySelector) {
        SCOPED_TRACE(c.selector);
        fill(moduleData.persistent, before);
        const int blocks = win16::testing::liveGlobalBlocks();

        EXPECT_EQ(call(c.selector), c.result);

        ASSERT_NE(slotHandle(), 0);
        EXPECT_EQ(DWORD(*slot) & 0xFFFF0000, slotHighWord);
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks + 1);
        EXPECT_GE(GlobalSize(slotHandle()), sizeof(PersistentBlock));
        EXPECT_EQ(lockCount(), 0);
        EXPECT_EQ(moduleData.hostBlock, parameterBlockFor(c.selector));

        // The first 20 bytes and the name's first character are cleared; the rest
        // of the name is whatever the module's own copy held.
        Block expected = before;
        std::fill(expected.begin(), expected.begin() + 21, BYTE(0));
        EXPECT_EQ(savedBlock(), expected);
        EXPECT_EQ(bytesOf(moduleData.persistent), expected);
        freeSlotBlock();
    }
}

// Start's clearing at the beginning of an acquisition leaves the whole name,
// which the reset of a new block empties.
TEST_F(EntryPointTest, ClearingTheAcquisitionFieldsLeavesTheName) {
    const Block before = pattern(5);
    fill(moduleData.persistent, before);
    ClearAcquisitionFields();
    Block expected = before;
    std::fill(expected.begin(), expected.begin() + 20, BYTE(0));
    EXPECT_EQ(bytesOf(moduleData.persistent), expected);

    ResetPersistentBlock();
    expected[20] = 0;
    EXPECT_EQ(bytesOf(moduleData.persistent), expected);
}

TEST_F(EntryPointTest, LaterCallsReuseTheBlockAndKeepTheSlotsHighWord) {
    call(acquireSelectorFinish);
    const DWORD slotAfterFirstCall = DWORD(*slot);
    const int blocks = win16::testing::liveGlobalBlocks();
    for (const SelectorCase& c : everySelector) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(call(c.selector), c.result);
        EXPECT_EQ(DWORD(*slot), slotAfterFirstCall);
        EXPECT_EQ(lockCount(), 0);
    }
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks);
}

TEST_F(EntryPointTest, SavedStateIsRestoredIntoTheModuleAndSavedBack) {
    call(acquireSelectorFinish);
    const Block saved = pattern(11);
    writeSavedBlock(saved);
    fill(moduleData.persistent, pattern(99));

    EXPECT_EQ(call(acquireSelectorPrepare), resultSuccess);

    EXPECT_EQ(bytesOf(moduleData.persistent), saved);
    EXPECT_EQ(savedBlock(), saved);
}

TEST_F(EntryPointTest, UnknownSelectorLeavesTheSavedBlockByteForByte) {
    call(acquireSelectorFinish);
    for (int16_t selector : {int16_t(5), int16_t(-1), int16_t(0x7FFF), int16_t(-30000)}) {
        SCOPED_TRACE(selector);
        const Block saved = pattern(BYTE(selector));
        writeSavedBlock(saved);

        EXPECT_EQ(call(selector), resultBadSelector);

        EXPECT_EQ(savedBlock(), saved);
        EXPECT_EQ(moduleData.hostBlock, parameterBlockFor(selector));
        EXPECT_EQ(lockCount(), 0);
        EXPECT_TRUE(recordUntouched());
    }
}

// A first call that cannot have its block answers -108, runs nothing and leaves
// the slot empty, so that the next call starts afresh.
TEST_F(EntryPointTest, FirstCallWithoutABlockRunsNothingAndTheNextOneStartsAfresh) {
    struct Case {
        const char* name;
        void (*arm)();
    };
    const Case cases[] = {
        {"allocation fails", [] { win16::testing::armFault(win16::testing::FaultPoint::GlobalAlloc, 1); }},
        {"lock fails", [] { win16::testing::armFault(win16::testing::FaultPoint::GlobalLock, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(static_cast<void*>(&moduleData), 0x55, sizeof(moduleData));
        const int blocks = win16::testing::liveGlobalBlocks();
        c.arm();

        EXPECT_EQ(call(acquireSelectorPrepare), resultNoMemory);

        EXPECT_EQ(DWORD(*slot), slotHighWord);
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks) << "a block was left behind";
        EXPECT_TRUE(recordUntouched()) << "a phase ran";
        EXPECT_EQ(moduleData.hostBlock.value(), 0x55555555u);
        EXPECT_EQ(moduleData.pendingResult, 0x5555);

        win16::testing::resetFaults();
        fill(moduleData.persistent, pattern(5));
        EXPECT_EQ(call(acquireSelectorPrepare), resultSuccess);
        ASSERT_NE(slotHandle(), 0);
        EXPECT_EQ(record->imageMode, 3);
        const Block saved = savedBlock();
        EXPECT_TRUE(std::all_of(saved.begin(), saved.begin() + 21, [](BYTE b) { return b == 0; }));
        freeSlotBlock();
        std::memset(record.bytes(), 0x55, sizeof(AcquireRecord));
    }
}

// A later call whose block cannot be locked has no state to work on: it answers
// -108, runs nothing and writes nothing back, and the slot keeps its block.
TEST_F(EntryPointTest, LaterCallWhoseLockFailsRunsNothingAndKeepsTheBlock) {
    call(acquireSelectorFinish);
    const DWORD slotBefore = DWORD(*slot);
    const Block saved = pattern(21);
    writeSavedBlock(saved);
    const Block inModule = pattern(42);
    fill(moduleData.persistent, inModule);
    moduleData.hostBlock = FarPtr<void>::fromValue(0x55555555);
    moduleData.pendingResult = 0x5555;

    win16::testing::armFault(win16::testing::FaultPoint::GlobalLock, 1);
    EXPECT_EQ(call(acquireSelectorPrepare), resultNoMemory);
    win16::testing::resetFaults();

    EXPECT_EQ(DWORD(*slot), slotBefore);
    EXPECT_TRUE(recordUntouched()) << "a phase ran";
    EXPECT_EQ(moduleData.hostBlock.value(), 0x55555555u);
    EXPECT_EQ(moduleData.pendingResult, 0x5555);
    EXPECT_EQ(bytesOf(moduleData.persistent), inModule);
    EXPECT_EQ(savedBlock(), saved);
    EXPECT_EQ(lockCount(), 0);

    EXPECT_EQ(call(acquireSelectorPrepare), resultSuccess);
    EXPECT_EQ(bytesOf(moduleData.persistent), saved);
}

}  // namespace
