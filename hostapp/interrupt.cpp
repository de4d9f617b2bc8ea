#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace qm5host {

namespace {

// Lock-free, so the handler may use them.
std::atomic<int> firstSignal{0};
std::atomic<int> signalsSeen{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Ctrl-C, the request to end that a desktop or a supervisor sends, and the
// terminal going away.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalsAnswered = 2;
struct sigaction previous[std::size(kSignals)];

void onInterrupt(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    if (signalsSeen.fetch_add(1) + 1 < kSignalsAnswered) return;
    // sigaction may be called here; the next signal takes its default course.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int s : kSignals) sigaction(s, &byDefault, nullptr);
}

}  // namespace

InterruptWatch::InterruptWatch() {
    firstSignal.store(0);
    signalsSeen.store(0);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous[i]);
}

InterruptWatch::~InterruptWatch() {
    if (!restore_) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

int interruptSignal() { return firstSignal.load(); }

}  // namespace qm5host
