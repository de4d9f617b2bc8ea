/*
 * Checks the lstr functions on ordinary strings, on sizes at the limits and on null pointers.
 * Buffers filled with 0x55 show what lstrcpyn wrote and what it left alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel_test.h"

namespace {

using StringsTest = KernelTest;

// The size counts the terminator: with 5, "hello" becomes "hell", and 6 is the smallest size that
// holds all of it. A size of zero or less leaves the buffer untouched, while a null source counts
// as an empty string.
TEST_F(StringsTest, LstrcpynCopiesAtMostSizeMinusOneAndTerminates) {
    struct Case {
        const char* src;
        int size;
        const char* expected;  // null: nothing written
    } cases[] = {
        {"hello", 10, "hello"}, {"hello", 6, "hello"}, {"hello", 5, "hell"},
        {"hello", 1, ""},       {"hello", 0, nullptr}, {"hello", -3, nullptr},
        {nullptr, 4, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, 0x55, sizeof buffer);
        EXPECT_EQ(lstrcpyn(buffer, c.src, c.size), buffer);
        if (!c.expected) {
            EXPECT_EQ(BYTE(buffer[0]), 0x55) << c.size;
            continue;
        }
        EXPECT_STREQ(buffer, c.expected) << c.size;
        // For "hell" the terminator is at index 4, so index 5 must still hold the fill.
        EXPECT_EQ(BYTE(buffer[std::strlen(c.expected) + 1]), 0x55) << "wrote past the terminator";
    }
}

TEST_F(StringsTest, CopyConcatenateAndLength) {
    char buffer[32];
    EXPECT_EQ(lstrcpy(buffer, "QM5"), buffer);
    EXPECT_EQ(lstrcat(buffer, " Capture"), buffer);
    EXPECT_STREQ(buffer, "QM5 Capture");
    EXPECT_EQ(lstrlen(buffer), 11);
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_STREQ(lstrcpy(buffer, nullptr), "");
    // A null destination gives null back and leaves a trace line, without a fault.
    EXPECT_EQ(lstrcpy(nullptr, "x"), nullptr);
    EXPECT_TRUE(traced("lstrcpy: no destination"));
}

// The results have to be exactly -1, 0 or 1. "Overlay" is greater than "OVERLAY" because 'v' (118)
// comes after 'V' (86), and the two are equal once case is folded. Null compares equal to "".
TEST_F(StringsTest, ComparisonsGiveTheSign) {
    struct Case {
        const char* a;
        const char* b;
        int exact, folded;
    } cases[] = {
        {"abc", "abc", 0, 0},   {"abc", "abd", -1, -1}, {"b", "a", 1, 1},
        {"ABC", "abc", -1, 0},  {"abc", "ab", 1, 1},    {nullptr, "", 0, 0},
        {"Overlay", "OVERLAY", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lstrcmp(c.a, c.b), c.exact) << c.b;
        EXPECT_EQ(lstrcmpi(c.a, c.b), c.folded) << c.b;
    }
}

}  // namespace
