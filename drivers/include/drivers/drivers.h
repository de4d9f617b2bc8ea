// The MCI drivers built into this program.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "drivers/source_text.h"

// Makes the drivers "qm5" and "overlay" loadable by mciSendString (the tests'
// scripted driver registers itself: drivers/scripted).
void registerStandardDrivers();

// The registry a program uses without a settings file: vorqm5 -> qm5 and
// overlay -> overlay.
void installDefaultDevices();

// The frame size a device of `deviceType` gives, when the registry's settings
// alone tell it (the board showing its test pattern); nothing when only opening
// the device can tell, or might answer otherwise.
std::optional<std::pair<int, int>> frameSizeFromSettings(const std::string& deviceType);

// Who names the sources the devices open from now on, and so what may be
// opened for them: qm5host never calls it (its user may open anything); the
// SANE backend says so for each source it hands a client's choice to.
void setSourceTrust(const drivers::SourceTrust& trust);

// Starts one acquisition's waiting for its video sources: from here to the next
// call, the board's opens share one budget of the settings' timeout, however
// often the module opens it, and give up at once when `abandon` answers true
// (the host's Ctrl-C or cancel; asked on the opening thread only, never after
// the open it waits on has ended).
// `alreadySpent` is waiting the host counts as part of the same: a look at a
// source just before its capture that found it silent.
void beginVideoWaiting(std::function<bool()> abandon,
                       std::chrono::steady_clock::duration alreadySpent = std::chrono::steady_clock::duration{});
// What the board's opens have spent of the budget since beginVideoWaiting.
std::chrono::steady_clock::duration videoWaitingSpent();

// Whether the open video devices have a frame that a save would write: a live
// source's come at their sender's pace, and the first `skip=` of them since it
// started streaming are let pass. Waits up to `atMost` of real time for them,
// spending from the acquisition's budget; Awaited when they have still not
// come, GivenUp once the budget is spent (the device has said so, "no frame
// came within N s") or the host gave up. Ready when no device is open.
enum class VideoFrames { Ready, Awaited, GivenUp };
VideoFrames awaitVideoFrames(std::chrono::milliseconds atMost);

// Ends the video sources the board keeps open after its devices close
// (`keep-open=`), at once: a host inside another program's process calls it
// when it is done (sane_exit). The process's end also ends them.
void releaseKeptVideoSources();

// A series of acquisitions (qm5host acquire --count) keeps its source open
// between them however long it waits, whatever the keep-open time: a camera
// streams once for the whole series. While a hold lives, the sources the
// board closes are kept for the next open; once it ends, each is kept for
// its keep-open time from then. One hold at a time.
class KeptVideoSourcesHold {
public:
    KeptVideoSourcesHold();
    ~KeptVideoSourcesHold();
    KeptVideoSourcesHold(const KeptVideoSourcesHold&) = delete;
    KeptVideoSourcesHold& operator=(const KeptVideoSourcesHold&) = delete;
};

// A driver's refused settings go to standard error ("qm5: why"), where a person
// running the host reads them; a host inside another program's process, which
// must keep its standard error quiet, hands them to `report` instead. An empty
// function sends them to standard error again.
void reportDriverSettingsTo(std::function<void(const std::string& line)> report);
