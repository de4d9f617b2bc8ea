// What the module's tests share: records in global memory, as the host passes
// them, and a fixture that starts every test from a known platform and a
// ModuleData full of sentinels.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "host/module_data.h"
#include "win16/testing.h"
#include "win16/windows.h"

// A locked global block holding one T, filled with the 0x55 sentinel.
template <class T>
class GlobalRecord {
public:
    GlobalRecord() {
        handle_ = GlobalAlloc(GMEM_MOVEABLE, sizeof(T));
        far_ = far_cast<T>(GlobalLock(handle_));
        EXPECT_FALSE(far_.isNull()) << "GlobalAlloc/GlobalLock of a test record";
        std::memset(bytes(), 0x55, sizeof(T));
    }
    ~GlobalRecord() {
        GlobalUnlock(handle_);
        GlobalFree(handle_);
    }
    GlobalRecord(const GlobalRecord&) = delete;
    GlobalRecord& operator=(const GlobalRecord&) = delete;

    FarPtr<T> far() const { return far_; }
    T* operator->() const { return far_.get(); }
    T& operator*() const { return *far_.get(); }
    BYTE* bytes() const { return reinterpret_cast<BYTE*>(far_.get()); }

private:
    HGLOBAL handle_ = 0;
    FarPtr<T> far_ = nullptr;
};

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
