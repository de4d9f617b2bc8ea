#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace qm5host {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction previous;

void onInterrupt(int) { requested.store(true); }

}  // namespace

InterruptWatch::InterruptWatch() {
    requested.store(false);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler gives way to the default after one signal: the second Ctrl-C kills.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previous);
}

InterruptWatch::~InterruptWatch() { sigaction(SIGINT, &previous, nullptr); }

bool interruptRequested() { return requested.load(); }

}  // namespace qm5host
