#include "display/headless_backend.h"

#include <gtest/gtest.h>

namespace {

using win16::display::HeadlessBackend;
using win16::display::InputSink;

// Headless, nothing may ever arrive as input.
struct RefusingSink final : InputSink {
    void pointerMoved(POINT) override { ADD_FAILURE() << "pointer input headless"; }
    void buttonChanged(POINT, UINT) override { ADD_FAILURE() << "button input headless"; }
    void keyChanged(WORD, bool, bool) override { ADD_FAILURE() << "key input headless"; }
    void closeRequested() override { ADD_FAILURE() << "close request headless"; }
};

TEST(HeadlessBackend, AWaitJumpsToItsDeadlineAndWithoutOneNothingCanArrive) {
    HeadlessBackend screen;
    RefusingSink sink;
    EXPECT_FALSE(screen.interactive());
    EXPECT_FALSE(screen.waitForInput(std::nullopt, sink));
    EXPECT_EQ(screen.now(), 0u);
    EXPECT_TRUE(screen.waitForInput(40, sink));
    EXPECT_EQ(screen.now(), 40u);
}

// Times wrap after 49 days: "later" is the signed difference, so the clock
// goes on across the wrap and never back.
TEST(HeadlessBackend, TheClockNeverGoesBackAcrossTheWrap) {
    struct Case {
        DWORD from, to, expected;
    } cases[] = {
        {100, 50, 100},
        {100, 100, 100},
        {0xFFFFFFF0u, 0x10, 0x10},
        {0x10, 0xFFFFFFF0u, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        HeadlessBackend screen;
        // A jump of more than half the range would count as going back.
        screen.catchUp(c.from / 2);
        screen.catchUp(c.from);
        ASSERT_EQ(screen.now(), c.from);
        screen.catchUp(c.to);
        EXPECT_EQ(screen.now(), c.expected);
    }
}

}  // namespace
