#include "interrupt.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using qm5host::InterruptWatch;
using qm5host::interruptRequested;
using qm5host::interruptSignal;
using qm5host::sleepUnlessInterrupted;

volatile std::sig_atomic_t earlierHandlerRuns = 0;
void earlierHandler(int) { earlierHandlerRuns = earlierHandlerRuns + 1; }

bool takesItsDefaultCourse(int signal) {
    struct sigaction now {};
    // With no new action given, sigaction only reports the current one and changes nothing.
    sigaction(signal, nullptr, &now);
    return now.sa_handler == SIG_DFL;
}

// Each signal that ends a run is answered twice, the first one named; the
// third would end the process; the earlier handlers come back afterwards.
TEST(InterruptWatch, TheFirstTwoSignalsRaiseTheFlagAndTheEarlierHandlerReturns) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int signal : signals) {
        SCOPED_TRACE(signal);
        earlierHandlerRuns = 0;
        const int other = signal == SIGINT ? SIGTERM : SIGINT;
        struct sigaction earlier {}, before[2];
        earlier.sa_handler = earlierHandler;
        sigaction(signal, &earlier, &before[0]);
        sigaction(other, &earlier, &before[1]);
        {
            InterruptWatch watch;
            EXPECT_FALSE(interruptRequested());
            std::raise(signal);
            EXPECT_EQ(interruptSignal(), signal);
            EXPECT_FALSE(takesItsDefaultCourse(signal));
            std::raise(other);
            EXPECT_EQ(interruptSignal(), signal) << "the first signal is the one the run ends with";
            for (int s : signals) EXPECT_TRUE(takesItsDefaultCourse(s)) << s;
            // Still 0, so neither signal was passed on to the handler below the watch.
            EXPECT_EQ(earlierHandlerRuns, 0);
        }
        {
            InterruptWatch next;
            EXPECT_FALSE(interruptRequested()) << "a new watch starts lowered";
        }
        std::raise(signal);
        std::raise(other);
        EXPECT_EQ(earlierHandlerRuns, 2);
        // The next round and later tests start from the actions the process had before.
        sigaction(signal, &before[0], nullptr);
        sigaction(other, &before[1], nullptr);
    }
}

// A sleep between two captures ends on a signal, whichever thread it lands
// on, and a signal that came before the sleep ends it before it begins; a
// sleep with no signal runs to its end.
TEST(InterruptWatch, ASignalEndsASleepAtOnce) {
    using Clock = std::chrono::steady_clock;
    {
        InterruptWatch watch;
        EXPECT_TRUE(sleepUnlessInterrupted(Clock::now() + std::chrono::milliseconds(20)));
        EXPECT_FALSE(interruptRequested());
        std::thread sender([] { ::kill(::getpid(), SIGTERM); });
        EXPECT_FALSE(sleepUnlessInterrupted(Clock::now() + std::chrono::hours(1)));
        sender.join();
        EXPECT_EQ(interruptSignal(), SIGTERM);
        EXPECT_FALSE(sleepUnlessInterrupted(Clock::now() + std::chrono::hours(1))) << "the signal came before";
    }
    InterruptWatch next;
    EXPECT_TRUE(sleepUnlessInterrupted(Clock::now() + std::chrono::milliseconds(20))) << "a new watch sleeps again";
}

}  // namespace
