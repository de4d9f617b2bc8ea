#include "ready_signal.h"

#include <fcntl.h>
#include <unistd.h>

namespace qm5sane {

ReadySignal::ReadySignal() {
    int ends[2];
    // Neither end may block the front end, nor leak into what it runs.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
}

ReadySignal::~ReadySignal() {
    if (readEnd_ >= 0) close(readEnd_);
    if (writeEnd_ >= 0) close(writeEnd_);
}

void ReadySignal::raise() const noexcept {
    if (writeEnd_ < 0) return;
    const char byte = 1;
    // A full pipe is readable already.
    [[maybe_unused]] ssize_t written = write(writeEnd_, &byte, 1);
}

void ReadySignal::clear() const {
    char bytes[64];
    while (readEnd_ >= 0 && read(readEnd_, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace qm5sane
