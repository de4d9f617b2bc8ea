#include "interrupt.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using qm5host::InterruptWatch;
using qm5host::interruptRequested;

volatile std::sig_atomic_t earlierHandlerRuns = 0;
void earlierHandler(int) { earlierHandlerRuns = earlierHandlerRuns + 1; }

TEST(InterruptWatch, CtrlCTermOrHangUpRaisesTheFlagAndTheEarlierHandlerReturns) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        earlierHandlerRuns = 0;
        auto before = std::signal(signal, earlierHandler);
        {
            InterruptWatch watch;
            EXPECT_FALSE(interruptRequested());
            std::raise(signal);
            EXPECT_TRUE(interruptRequested());
            EXPECT_EQ(earlierHandlerRuns, 0);
        }
        {
            InterruptWatch next;
            EXPECT_FALSE(interruptRequested()) << "a new watch starts lowered";
        }
        std::raise(signal);
        EXPECT_EQ(earlierHandlerRuns, 1);
        std::signal(signal, before);
    }
}

}  // namespace
