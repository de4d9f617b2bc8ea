#include "interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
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

// A byte in this pipe wakes a sleep: the handler may run on any of the
// process's threads, so a sleep cannot count on being interrupted itself.
// Made once and never closed, since a handler kept to the end may still write.
int wakeRead = -1;
std::atomic<int> wakeWrite{-1};

void makeWakePipe() {
    if (wakeRead >= 0) return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakeRead = ends[0];
    wakeWrite.store(ends[1]);
}

void drainWakePipe() {
    char bytes[64];
    while (wakeRead >= 0 && read(wakeRead, bytes, sizeof bytes) > 0) {
    }
}

void onInterrupt(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    if (int wake = wakeWrite.load(); wake >= 0) {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] ssize_t written = write(wake, &byte, 1);
        errno = saved;
    }
    if (signalsSeen.fetch_add(1) + 1 < kSignalsAnswered) return;
    // sigaction may be called here; the next signal takes its default course.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int s : kSignals) sigaction(s, &byDefault, nullptr);
}

}  // namespace

InterruptWatch::InterruptWatch() {
    makeWakePipe();
    drainWakePipe();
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

bool sleepUnlessInterrupted(std::chrono::steady_clock::time_point until) {
    using namespace std::chrono;
    for (;;) {
        if (interruptRequested()) return false;
        const auto left = until - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return true;
        const auto whole = duration_cast<seconds>(left);
        const timespec wait{time_t(whole.count()), long(duration_cast<nanoseconds>(left - whole).count())};
        if (wakeRead < 0) {
            // No pipe to wake on: the flag is asked every 50 ms instead.
            const auto step = std::min<steady_clock::duration>(left, milliseconds(50));
            const timespec nap{0, long(duration_cast<nanoseconds>(step).count())};
            nanosleep(&nap, nullptr);
            continue;
        }
        pollfd wake{wakeRead, POLLIN, 0};
        if (ppoll(&wake, 1, &wait, nullptr) > 0) drainWakePipe();
    }
}

}  // namespace qm5host
