/*
 * Checks the 16-bit wsprintf and its bounded form wnsprintf. A table pairs expected texts with
 * captureless lambdas that make the call, and further tests cover the length limits. Buffers are
 * filled with 0x55 first, so a missing terminator or a write past it shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel_test.h"

namespace {

using WsprintfTest = KernelTest;

// A function pointer holds each call because the variadic arguments differ in number and type from
// case to case.
struct Case {
    const char* expected;
    int (*print)(char* out);
};

// The casts to LONG and DWORD matter for the l forms, which read 32 bits. Without l, 0x1FFFF under
// %x keeps its low 16 bits and prints ffff. An unknown conversion such as %q prints its letter,
// and a lone % at the end prints nothing.
const Case cases[] = {
    {"(-108,0xffffff94)", [](char* b) { return wsprintf(b, "(%ld,0x%lx)", LONG(-108), LONG(-108)); }},
    {"(-31020,0xffff86d4)", [](char* b) { return wsprintf(b, "(%ld,0x%lx)", LONG(-31020), LONG(-31020)); }},
    {"5", [](char* b) { return wsprintf(b, "%ld", LONG(5)); }},
    // Without l the value is 16 bits, whatever int the caller passed.
    {"-1 65535 ffff", [](char* b) { return wsprintf(b, "%d %u %x", 0xFFFF, -1, 0x1FFFF); }},
    {"-32768 32768", [](char* b) { return wsprintf(b, "%i %u", 0x8000, 0x8000); }},
    {"4294967295 -1", [](char* b) { return wsprintf(b, "%lu %li", DWORD(0xFFFFFFFF), DWORD(0xFFFFFFFF)); }},
    {"-2147483648", [](char* b) { return wsprintf(b, "%ld", LONG(INT32_MIN)); }},
    {"0x1f 0X1F 1F", [](char* b) { return wsprintf(b, "%#x %#X %X", 31, 31, 31); }},
    {"[   42][42   ][00042][-0042]", [](char* b) { return wsprintf(b, "[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42); }},
    {"[  007][0x00ff]", [](char* b) { return wsprintf(b, "[%5.3d][%#06x]", 7, 255); }},
    {"[0][]", [](char* b) { return wsprintf(b, "[%d][%.0d]", 0, 0); }},
    {"[QM5][  QM][Q  ][(null)]", [](char* b) { return wsprintf(b, "[%s][%4.2s][%-3.1s][%s]", "QM5", "QM5", "QM5", (char*)nullptr); }},
    {"[A][  B][C  ]", [](char* b) { return wsprintf(b, "[%c][%3c][%-3c]", 'A', 'B', 'C'); }},
    {"100% q", [](char* b) { return wsprintf(b, "100%% %q"); }},
    {"Error 263 on open vorqm5", [](char* b) { return wsprintf(b, "Error %u on %s %s", 263, "open", "vorqm5"); }},
    {"end", [](char* b) { return wsprintf(b, "end%"); }},
};

TEST_F(WsprintfTest, Conversions) {
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, 0x55, sizeof buffer);
        int n = c.print(buffer);
        EXPECT_STREQ(buffer, c.expected);
        // The result counts the characters without the terminator.
        EXPECT_EQ(n, int(std::strlen(c.expected))) << c.expected;
    }
}

TEST_F(WsprintfTest, OutputStopsAt1024Characters) {
    std::string text(2000, 'w');
    char buffer[1100];
    std::memset(buffer, 0x55, sizeof buffer);
    // The string alone has 2000 characters, so the cut falls inside %s and the number adds
    // nothing.
    EXPECT_EQ(wsprintf(buffer, "%s%d", text.c_str(), 12345), 1024);
    EXPECT_EQ(std::strlen(buffer), 1024u);
    // The terminator takes index 1024, so index 1025 is the first byte that must stay untouched.
    EXPECT_EQ(BYTE(buffer[1025]), 0x55);
}

TEST_F(WsprintfTest, BoundedFormCutsToTheSizeGiven) {
    // The size includes the terminator: 4 leaves room for "abc", and 8 holds the six characters of
    // "abc-42" with a byte to spare.
    struct Cut {
        int size;
        const char* expected;  // null: nothing written
    } cuts[] = {{-1, nullptr}, {0, nullptr}, {1, ""}, {4, "abc"}, {8, "abc-42"}, {100, "abc-42"}};
    for (const Cut& c : cuts) {
        char buffer[16];
        std::memset(buffer, 0x55, sizeof buffer);
        int n = wnsprintf(buffer, c.size, "%s%d", "abc", -42);
        if (!c.expected) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(BYTE(buffer[0]), 0x55) << c.size;
            continue;
        }
        EXPECT_STREQ(buffer, c.expected) << c.size;
        // After a cut the result is the length written, not the length wanted: size 4 gives 3.
        EXPECT_EQ(n, int(std::strlen(c.expected)));
        EXPECT_EQ(BYTE(buffer[std::strlen(c.expected) + 1]), 0x55) << c.size;
    }
}

}  // namespace
