// A failure a test arms for the nth call of some step from now: the one counter
// behind every injected failure, the platform's and the file writer's alike.
//
// The owner guards it with its own lock; a disarmed countdown (0) never fires.
#pragma once

namespace qm5::testing {

class FaultCountdown {
public:
    // The nth call from now fails, and with `fromThenOn` every one after it; 0 disarms.
    void arm(int nth, bool fromThenOn) { *this = FaultCountdown{nth, fromThenOn}; }
    // Counts one call; true when this one is to fail.
    bool fires() {
        ++calls_;
        if (firing_) return true;
        if (countdown_ <= 0 || --countdown_ != 0) return false;
        firing_ = repeat_;
        return true;
    }
    // Whether a call may still fail.
    bool armed() const { return firing_ || countdown_ > 0; }
    // The calls since it was last armed, failed ones included.
    int calls() const { return calls_; }

    FaultCountdown() = default;

private:
    FaultCountdown(int nth, bool fromThenOn) : countdown_(nth), repeat_(fromThenOn) {}

    int countdown_ = 0;
    bool repeat_ = false;
    bool firing_ = false;
    int calls_ = 0;
};

}  // namespace qm5::testing
