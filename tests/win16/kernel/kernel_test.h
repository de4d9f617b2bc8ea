// A fixture for KERNEL tests: every test starts with no injected failures and an
// empty trace, and must give back every block and file it took.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "win16/testing.h"
#include "win16/windows.h"

namespace wt = win16::testing;

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        wt::resetFaults();
        wt::clearTrace();
        blocks_ = wt::liveGlobalBlocks();
        files_ = wt::openFiles();
    }
    void TearDown() override {
        wt::resetFaults();
        EXPECT_EQ(wt::liveGlobalBlocks(), blocks_) << "global blocks leaked";
        EXPECT_EQ(wt::openFiles(), files_) << "files left open";
    }

    // Whether some trace line since the last clearTrace holds `fragment`.
    static bool traced(std::string_view fragment) {
        for (const std::string& line : wt::traceLines())
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }

    // The fault that `action` raises, or "" when it raises none.
    template <class F>
    static std::string faultOf(F&& action) {
        win16::FaultTrap trap;
        try {
            action();
        } catch (const win16::GeneralProtectionFault& gp) {
            return gp.fault.what.empty() ? "(empty fault text)" : gp.fault.what;
        }
        return "";
    }

private:
    int blocks_ = 0;
    int files_ = 0;
};
