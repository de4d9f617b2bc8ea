// Ctrl-C (or SIGTERM, or SIGHUP) during an acquisition. The module is
// mid-capture with temporary files and buffers of its own, so the host must not
// die on the spot: the first of these signals only raises a flag that the
// capture dialog's Cancel and the host's abort procedure answer, the module
// stops and Finish still runs. A second one ends the process as usual, for a
// module that never asks. Headless or in a window, the same signals do the same.
#pragma once

namespace qm5host {

// Installs the handler for its lifetime and restores the one it found.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
};

// True once SIGINT, SIGTERM or SIGHUP has arrived while a watch was installed; a new watch lowers it.
bool interruptRequested();

}  // namespace qm5host
