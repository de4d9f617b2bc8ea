// A front end's one request for a frame can wait on its source more than once:
// scanimage opens the device (its source is looked at for the frame's size),
// may set the source (looked at again), then starts the scan. Waits that
// follow one another at once, each finding the source silent, count as one
// wait against the settings' timeout, so that a source that never answers
// fails scanimage within that timeout, not twice or three times it. A pause
// between them (a person choosing in a front end's window) starts afresh, and
// a wait the source answered is not counted against the next.
#pragma once

#include <chrono>

namespace qm5sane {

class SourceWaits {
public:
    using Clock = std::chrono::steady_clock;

    // What a wait starting now counts as spent already.
    Clock::duration before() const {
        return Clock::now() - lastEnded_ <= kAtOnce ? unanswered_ : Clock::duration{};
    }
    // A wait just ended, having spent `spent` in all; `answered` when the source gave a frame.
    void ended(Clock::duration spent, bool answered) {
        unanswered_ = answered ? Clock::duration{} : spent;
        lastEnded_ = Clock::now();
    }

private:
    // Longer than a front end takes between its calls, shorter than a person.
    static constexpr Clock::duration kAtOnce = std::chrono::seconds(1);

    Clock::duration unanswered_{};
    Clock::time_point lastEnded_{};
};

}  // namespace qm5sane
