// One acquisition's waiting for its video sources. The module opens the board
// more than once in one acquisition (to ask the frame's size, then for the
// dialog's window), and every open of a source that is not there waits; the
// settings' timeout bounds all of that waiting together, not each open, so a
// stream that never answers costs the timeout once. The budget is spent by the
// time opens take, so a person looking at the dialog for a minute does not use
// it up. The host's wish to give up (Ctrl-C, sane_cancel) is asked by the side
// that waits, on the host's thread, never by a worker that may outlive it.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

namespace drivers::sources {

class SourceWaiting {
public:
    using Clock = std::chrono::steady_clock;

    // `abandon` may be empty: then only the budget ends a wait.
    // `alreadySpent`: what waits the host counts as the same one spent before.
    explicit SourceWaiting(std::function<bool()> abandon = {}, Clock::duration alreadySpent = {})
        : abandon_(std::move(abandon)), spent_(std::max(Clock::duration::zero(), alreadySpent)) {}

    bool abandoned() const { return abandon_ && abandon_(); }

    // When an open starting now must give up, for a source whose settings allow
    // `timeout` of waiting in all: what the earlier opens left of it.
    Clock::time_point deadlineFor(std::chrono::seconds timeout) const {
        return Clock::now() + std::max(Clock::duration::zero(), Clock::duration(timeout) - spent_);
    }
    void spend(Clock::duration waited) { spent_ += std::max(Clock::duration::zero(), waited); }
    Clock::duration spent() const { return spent_; }

private:
    std::function<bool()> abandon_;
    Clock::duration spent_{};
};

}  // namespace drivers::sources
