// A board keeps running between the scans of one handle: a batch of scans of
// a clip gives its successive frames, not the same one each time, as it would
// if each scan started the clip afresh. Each scan of a file therefore starts
// the clip where the scans before it left it (the settings' start= plus what
// their dialogs showed); a new source, another device or a new handle starts
// from the settings' start= again. Streams and devices run on by themselves.
#pragma once

#include <string>

namespace qm5sane {

class ClipClock {
public:
    // Once the drivers' settings are installed for a scan of `device`: where
    // that scan's clip starts, if its source is a file the handle has played.
    void applyToDrivers(const std::string& device);
    // The scan just made showed its clip for `seconds`.
    void played(double seconds) { playedSeconds_ += seconds; }

private:
    std::string playing_;  // the device and the file the seconds are of
    double playedSeconds_ = 0;
};

}  // namespace qm5sane
