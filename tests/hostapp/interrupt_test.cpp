#include "interrupt.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using qm5host::InterruptWatch;
using qm5host::interruptRequested;

volatile std::sig_atomic_t earlierHandlerRuns = 0;
void earlierHandler(int) { earlierHandlerRuns = earlierHandlerRuns + 1; }

TEST(InterruptWatch, CtrlCRaisesTheFlagAndTheEarlierHandlerReturns) {
    auto before = std::signal(SIGINT, earlierHandler);
    {
        InterruptWatch watch;
        EXPECT_FALSE(interruptRequested());
        std::raise(SIGINT);
        EXPECT_TRUE(interruptRequested());
        EXPECT_EQ(earlierHandlerRuns, 0);
    }
    {
        InterruptWatch next;
        EXPECT_FALSE(interruptRequested()) << "a new watch starts lowered";
    }
    std::raise(SIGINT);
    EXPECT_EQ(earlierHandlerRuns, 1);
    std::signal(SIGINT, before);
}

}  // namespace
