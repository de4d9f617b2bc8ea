/*
 * Resolves bad far pointers with and without a FaultTrap alive: under a trap the fault is thrown
 * as an exception and traced, without one it ends the process.
 */
#include <gtest/gtest.h>

#include "kernel_test.h"

namespace {

using FaultsTest = KernelTest;

TEST_F(FaultsTest, NestedTrapsKeepCatchingUntilTheLastGoes) {
    win16::FaultTrap outer;
    {
        win16::FaultTrap inner;
        EXPECT_THROW(Win16ResolveFarPointer(0, 0, 1), win16::GeneralProtectionFault);
    }
    // The inner trap is gone, but the outer one must still turn the fault into an exception.
    EXPECT_THROW(Win16ResolveFarPointer(0, 0, 1), win16::GeneralProtectionFault);
}

TEST_F(FaultsTest, FaultIsTracedAndNamesThePointer) {
    EXPECT_EQ(faultOf([] { Win16ResolveFarPointer(0, 0, 1); }), "far pointer 0x00000000: null pointer");
    EXPECT_TRUE(traced("general protection fault: far pointer 0x00000000"));
}

TEST(FaultsDeathTest, WithoutATrapAFaultStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Win16ResolveFarPointer(0x12340000, 0, 1),
                 "win16: general protection fault: far pointer 0x12340000: 0x1234 is not a selector");
}

}  // namespace
