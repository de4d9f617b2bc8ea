// What the module's tests share: records in global memory, as the host passes
// them, and a fixture that starts every test from a known platform and a
// ModuleData full of sentinels.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "host/module_data.h"
#include "win16/global_record.h"
#include "win16/testing.h"
#include "win16/windows.h"

// Test records start as the 0x55 sentinel, so that a field the module should
// have left alone, or should have written, shows.
template <class T>
using GlobalRecord = win16::GlobalRecord<T, 0x55>;

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        win16::testing::resetFaults();
        win16::automation::setMessageBoxEcho(false);
        win16::testing::clearMessageBoxes();
        std::memset(static_cast<void*>(&moduleData), 0x55, sizeof(moduleData));
    }
    void TearDown() override { win16::testing::resetFaults(); }
};
