// Ctrl-C, SIGTERM or SIGHUP during an acquisition. The module is mid-capture
// with temporary files and buffers of its own, so the host must not die on the
// spot: a signal only raises a flag that the host's abort procedure and the
// headless dialog answer, the module stops at its next row or its dialog is
// cancelled, Finish still runs, and the run ends with 128 + the signal. A second
// signal is taken the same way, since the first is already being answered; a
// third ends the process as usual, for a module that never asks.
#pragma once

#include <chrono>

namespace qm5host {

// Installs the handler for its lifetime and restores the one it found.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // The handler stays when the watch ends: once a run has ended well, a
    // signal before the process is gone must not turn it into a failure.
    void keepToTheEnd() { restore_ = false; }

private:
    bool restore_ = true;
};

// The first of SIGINT, SIGTERM and SIGHUP that arrived while a watch was
// installed, or 0; a new watch lowers it.
int interruptSignal();
inline bool interruptRequested() { return interruptSignal() != 0; }

// Sleeps until `until`, or less when a signal comes while a watch is installed
// (whichever thread it lands on); false when the sleep ended for a signal.
bool sleepUnlessInterrupted(std::chrono::steady_clock::time_point until);

}  // namespace qm5host
