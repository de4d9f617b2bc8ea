/*
 * Checks the packed value GetVersion returns, by default, after setWindowsVersion and after
 * resetFaults. Windows is in the low word, major number in the low byte.
 */
#include <gtest/gtest.h>

#include "kernel_test.h"

namespace {

using VersionTest = KernelTest;

TEST_F(VersionTest, DefaultIsWindows310OnDos622) { EXPECT_EQ(GetVersion(), 0x06160A03u); }

TEST_F(VersionTest, TestsChooseTheWindowsVersionAndResetRestoresIt) {
    win16::automation::setWindowsVersion(3, 0);
    // Only the low word changes: 3.0 packs as 0x0003, while the DOS half stays 0x0616, 6 and 22.
    EXPECT_EQ(GetVersion(), 0x06160003u);
    win16::automation::setWindowsVersion(4, 95);
    EXPECT_EQ(LOBYTE(GetVersion()), 4);
    EXPECT_EQ(HIBYTE(GetVersion()), 95);
    wt::resetFaults();
    EXPECT_EQ(GetVersion(), 0x06160A03u);
}

}  // namespace
