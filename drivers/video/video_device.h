// The device behind both video drivers: live video from a frame source in a
// window of its own, answering the overlay command set.
//
// Commands (device name A; keywords in any case):
//   where A video                  "0 0 W H", the frame's size
//   status A window handle         the video window's handle in decimal
//   window A state show|hide
//   window A handle default        the video goes back to the window made at open
//   save A FILE                    the frame the window shows as a 24-bit bitmap file
//   close A
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "drivers/drivers.h"
#include "drivers/source_text.h"
#include "win16/mci_driver.h"

namespace drivers::video {

// What tells one video driver from another.
struct VideoProfile {
    const char* driverName;   // in messages about its settings
    const char* windowTitle;  // of the default popup window
    int width, height, framesPerSecond;  // of the test pattern
};

// The open of a video driver from its settings section: the source= "pattern"
// (the default when absent), a 24-bit BMP or PNG file, or any video FFmpeg reads
// (a file, a URL, FORMAT:NAME, /dev/videoN), with size=source|standard,
// loop=yes|no, skip=FRAMES, start=SECONDS, timeout=SECONDS and keep-open=SECONDS for video,
// control.NAME=VALUE for a V4L2 camera's picture controls, and the misbehaviour
// asked for (video/misbehaviour.h). Checks the open's words, makes the video
// window (a child of the given parent with "style child", else the default
// popup, hidden until shown) and starts the frame timer. Settings it cannot use
// are reported as refuseSettings does; a source that cannot be opened too, and
// the open answers 512, a code of the driver's own whose text
// (mciGetErrorString) names the source and the reason.
DWORD openFromSettings(const VideoProfile& profile, const win16::mci::OpenRequest& request,
                       std::unique_ptr<win16::mci::Device>& device);

// Reports a driver's refused settings, and a source that gives up on the way,
// on standard error, where a person running the host reads them (or to the
// host's report), and gives the open's result for them.
DWORD refuseSettings(const VideoProfile& profile, const std::string& why);

// Hands those reports to `report` instead (reportDriverSettingsTo).
using SettingsReport = std::function<void(const std::string& line)>;
void reportSettingsTo(SettingsReport report);

// Whether the open video devices have frames a save would write
// (awaitVideoFrames of drivers.h).
VideoFrames awaitVideoFrames(std::chrono::milliseconds atMost);

// Who names the sources of the opens from now on (setSourceTrust).
void setSourceTrust(SourceTrust trust);

}  // namespace drivers::video
