// Loads the loader's test module for one test and frees it afterwards.
#pragma once

#include <gtest/gtest.h>

#include "win16/testing.h"
#include "win16/windows.h"

class TestModuleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        win16::automation::setMessageBoxEcho(false);
        win16::testing::clearMessageBoxes();
        instance = LoadLibrary(TEST_MODULE_PATH);
        ASSERT_GE(instance, HINSTANCE_ERROR) << TEST_MODULE_PATH;
    }
    void TearDown() override {
        if (instance >= HINSTANCE_ERROR) FreeLibrary(instance);
        win16::testing::clearMessageBoxes();
    }

    HINSTANCE instance = 0;
};
