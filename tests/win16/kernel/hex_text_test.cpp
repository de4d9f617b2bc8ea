#include "kernel/hex_text.h"

#include <gtest/gtest.h>

namespace {

// Trace lines are matched by tests and read by people: the width follows the
// type, never the value, and the digits are upper case.
TEST(HexTextTest, WidthFollowsTheTypeAndDigitsAreUpperCase) {
    EXPECT_EQ(win16::hexWord(0), "0x0000");
    EXPECT_EQ(win16::hexWord(0x2A), "0x002A");
    EXPECT_EQ(win16::hexWord(0xFFFF), "0xFFFF");
    EXPECT_EQ(win16::hexDword(0), "0x00000000");
    EXPECT_EQ(win16::hexDword(0xEE0086), "0x00EE0086");
    EXPECT_EQ(win16::hexDword(0xFFFFFFFF), "0xFFFFFFFF");
}

}  // namespace
