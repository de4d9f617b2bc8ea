// Ctrl-C (or SIGTERM) during an acquisition. The module is mid-capture with
// temporary files and buffers of its own, so the host must not die on the spot:
// the first SIGINT or SIGTERM only raises a flag that the host's abort procedure
// answers, the module stops at its next row and Finish still runs. A second one
// ends the process as usual, for a module that never asks.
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

// True once SIGINT or SIGTERM has arrived while a watch was installed; a new watch lowers it.
bool interruptRequested();

}  // namespace qm5host
