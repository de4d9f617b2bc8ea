/*
 * Makes far procedure values from plain functions, from untyped registrations and from member
 * functions bound to an object, then calls them and frees them to see which calls go through. A
 * value travels from MakeProcInstance or Win16RegisterFarProc through CallFarProc, which names the
 * caller's signature, to FreeProcInstance, after which the same value must fault. Calls that must
 * be refused run inside faultOf, and its text is searched for the reason, so the tests depend on
 * the wording of the fault messages.
 */
#include <gtest/gtest.h>

#include <set>

#include "kernel_test.h"

namespace {

using FarProcsTest = KernelTest;

// The two procedures differ in both return type and parameters, so calling one as the other is a
// signature mismatch.
int add(int a, int b) { return a + b; }
int16_t negate(int16_t v) { return int16_t(-v); }

TEST_F(FarProcsTest, AProcedureInstanceCallsItsProcedure) {
    FARPROC sum = MakeProcInstance(add, 0x2000);
    FARPROC neg = MakeProcInstance(negate, 0x2000);
    ASSERT_TRUE(sum);
    EXPECT_NE(sum, neg);
    EXPECT_EQ(CallFarProc<int(int, int)>(sum, 2, 40), 42);
    EXPECT_EQ(FarProcOf<int16_t(int16_t)>::fromProc(neg)(5), -5);
    FreeProcInstance(sum);
    FreeProcInstance(neg);
}

TEST_F(FarProcsTest, ValuesAreNeverZeroNorReused) {
    // The set keeps the values already handed out, and insert reports false for a duplicate.
    // Freeing inside the loop matters: it gives the table a vacant entry to reuse on the next
    // turn, yet the value must still be a new one.
    std::set<DWORD> seen;
    for (int i = 0; i < 50; ++i) {
        FARPROC p = MakeProcInstance(add, 0);
        EXPECT_NE(p.value, 0u);
        EXPECT_TRUE(seen.insert(p.value).second) << "value " << p.value << " came back";
        FreeProcInstance(p);
    }
}

TEST_F(FarProcsTest, CallsThroughBadValuesFault) {
    FARPROC freed = MakeProcInstance(add, 0);
    FreeProcInstance(freed);
    // A live, locked block gives a pointer that is valid as data, so the last case is refused for
    // its segment and not for being dead.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 16);
    DWORD dataPointer = GlobalLock(block).value();
    struct Case {
        DWORD value;
        const char* reason;
    } cases[] = {
        {0, "null procedure"},
        {freed.value, "freed or never made"},
        {freed.value + 1000, "freed or never made"},
        {dataPointer, "not in the far procedure segment"},
    };
    for (const Case& c : cases) {
        std::string fault = faultOf([&] { CallFarProc<int(int, int)>(FARPROC{c.value}, 1, 2); });
        EXPECT_NE(fault.find(c.reason), std::string::npos) << std::hex << c.value << ": " << fault;
    }
    GlobalFree(block);
}

TEST_F(FarProcsTest, ASignatureMismatchFaultsButAnUntypedEntryTakesAnyCall) {
    FARPROC typed = MakeProcInstance(add, 0);
    // The procedure takes two ints and is called with one short. The message names both
    // signatures, the one recorded at creation first.
    std::string fault = faultOf([&] { CallFarProc<int16_t(int16_t)>(typed, int16_t(1)); });
    EXPECT_NE(fault.find("made for int (int, int), called as short (short)"), std::string::npos) << fault;

    // A null signature text leaves the entry untyped, so there is nothing to compare with the
    // caller's types and the caller must get them right.
    FARPROC untyped{Win16RegisterFarProc(reinterpret_cast<Win16NativeProc>(add), nullptr, 0)};
    EXPECT_EQ(CallFarProc<int(int, int)>(untyped, 3, 4), 7);
    FreeProcInstance(typed);
    FreeProcInstance(untyped);
}

// A caller's signature is looked up once and then compared as a number: the
// same call must still be refused by an instance made later for another
// signature, and accepted by one made from another copy of the same text.
TEST_F(FarProcsTest, ASignatureNumberedOnceStillTellsLaterInstancesApart) {
    auto callAsNegate = [](FARPROC proc) { return CallFarProc<int16_t(int16_t)>(proc, int16_t(3)); };
    FARPROC neg = MakeProcInstance(negate, 0);
    EXPECT_EQ(callAsNegate(neg), -3);

    FARPROC sum = MakeProcInstance(add, 0);
    std::string fault = faultOf([&] { callAsNegate(sum); });
    EXPECT_NE(fault.find("made for int (int, int), called as short (short)"), std::string::npos) << fault;

    // The string holds the same characters at another address, so a comparison by pointer alone
    // would refuse the call below.
    const std::string copy = typeid(int16_t(int16_t)).name();
    FARPROC again{Win16RegisterFarProc(reinterpret_cast<Win16NativeProc>(negate), copy.c_str(), 0)};
    EXPECT_EQ(callAsNegate(again), -3);
    EXPECT_EQ(Win16SignatureOf(copy.c_str()), Win16SignatureOf(typeid(int16_t(int16_t)).name()));
    EXPECT_NE(Win16SignatureOf(copy.c_str()), Win16SignatureOf(typeid(int(int, int)).name()));
    FreeProcInstance(again);
    FreeProcInstance(sum);
    FreeProcInstance(neg);
}

// Procedures called lately are answered without the table's lock: one called
// many times and then freed must fault on the very next call.
TEST_F(FarProcsTest, AProcedureCalledLatelyFaultsOnceFreed) {
    FARPROC sum = MakeProcInstance(add, 0);
    // Four calls in a row give 1, 2, 3 and 4, and make the procedure a recently called one before
    // it is freed.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CallFarProc<int(int, int)>(sum, i, 1), i + 1);
    FreeProcInstance(sum);
    std::string fault = faultOf([&] { CallFarProc<int(int, int)>(sum, 1, 1); });
    EXPECT_NE(fault.find("freed or never made"), std::string::npos) << fault;
}

struct Counter {
    int total = 0;
    int addTo(int amount) { return total += amount; }
};

TEST_F(FarProcsTest, ABoundInstanceReachesItsOwnObject) {
    Counter first, second;
    FARPROC toFirst = MakeProcInstance<&Counter::addTo>(&first, 0x2000);
    FARPROC toSecond = MakeProcInstance<&Counter::addTo>(&second, 0x2000);
    ASSERT_TRUE(toFirst);
    EXPECT_NE(toFirst, toSecond);
    EXPECT_EQ(CallFarProc<int(int)>(toFirst, 5), 5);
    EXPECT_EQ(CallFarProc<int(int)>(toFirst, 2), 7);
    EXPECT_EQ(CallFarProc<int(int)>(toSecond, 40), 40);
    EXPECT_EQ(first.total, 7);

    // Typed by what callers call it as, not by the procedure behind it.
    std::string fault = faultOf([&] { CallFarProc<int(int, int)>(toFirst, 1, 2); });
    EXPECT_NE(fault.find("made for int (int), called as int (int, int)"), std::string::npos) << fault;
    FreeProcInstance(toFirst);
    fault = faultOf([&] { CallFarProc<int(int)>(toFirst, 1); });
    EXPECT_NE(fault.find("freed or never made"), std::string::npos) << fault;
    // The total is still 7, so neither the mismatched call nor the call after freeing reached the
    // object.
    EXPECT_EQ(first.total, 7);
    FreeProcInstance(toSecond);

    // A null object gives the zero value and a trace line when the instance is made, instead of a
    // fault at the first call.
    EXPECT_EQ(MakeProcInstance<&Counter::addTo>(static_cast<Counter*>(nullptr), 0).value, 0u);
    EXPECT_TRUE(traced("MakeProcInstance: no procedure or no object given"));
}

TEST_F(FarProcsTest, FreeingAnUnknownValueIsTracedNotFatal) {
    FreeProcInstance(FARPROC{0x12345678});
    EXPECT_TRUE(traced("FreeProcInstance: 0x12345678 is not a live far procedure"));
    // Registering a null procedure answers 0, the value that CallFarProc reports as a null
    // procedure.
    EXPECT_EQ(Win16RegisterFarProc(nullptr, nullptr, 0), 0u);
}

}  // namespace
