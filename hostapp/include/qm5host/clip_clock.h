// A board keeps running between the acquisitions of one host: a series of
// captures of a clip (a SANE handle's batch of scans, qm5host acquire --count)
// gives its successive frames, not the same one each time, as it would if each
// acquisition started the clip afresh. Each acquisition of a file therefore
// starts the clip where the ones before it left it (the settings' start= plus
// what their dialogs showed); a new source or another device starts from the
// settings' start= again. Streams and devices run on by themselves.
#pragma once

#include <string>

namespace qm5host {

class ClipClock {
public:
    // Once the drivers' settings are installed for an acquisition from
    // `device`: where its clip starts, if its source is a file played before.
    // The settings may be installed afresh for each acquisition or once for
    // all: a start= this clock wrote itself is not taken for the settings' own.
    void applyToDrivers(const std::string& device);
    // The acquisition just made showed its clip for `seconds`.
    void played(double seconds) { playedSeconds_ += seconds; }

private:
    std::string playing_;  // the device and the file the seconds are of
    double playedSeconds_ = 0;
    std::string settingsStart_;  // the settings' own start=
    std::string written_;        // the start= last written, empty before any
};

}  // namespace qm5host
