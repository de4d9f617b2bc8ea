#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace qm5host {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Ctrl-C, the request to end that a desktop or a supervisor sends, and the
// terminal that ran the host going away.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(kSignals)];

void onInterrupt(int) { requested.store(true); }

}  // namespace

InterruptWatch::InterruptWatch() {
    requested.store(false);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler gives way to the default after one signal: the second Ctrl-C kills.
    action.sa_flags = SA_RESETHAND;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous[i]);
}

InterruptWatch::~InterruptWatch() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

bool interruptRequested() { return requested.load(); }

}  // namespace qm5host
