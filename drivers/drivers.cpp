/*
 * Hands a host's calls on to the board, overlay, video and source code and keeps no state of its
 * own: the waiting budget, the source trust and the kept sources all live behind these calls.
 */
#include "drivers/drivers.h"

#include "overlay/overlay_driver.h"
#include "qm5/qm5_driver.h"
#include "sources/video_source.h"
#include "video/video_device.h"
#include "win16/mci_driver.h"

void registerStandardDrivers() {
    drivers::qm5::registerDriver();
    drivers::overlay::registerDriver();
}

// The second argument names a driver and has to match the name it registered under, as "qm5" does.
void installDefaultDevices() {
    win16::mci::setDeviceType("vorqm5", "qm5");
    win16::mci::setDeviceType("overlay", "overlay");
}

// The type is resolved through the registry first, so whatever type is mapped to qm5 gets an
// answer, vorqm5 by default, and one mapped to overlay gets nothing.
std::optional<std::pair<int, int>> frameSizeFromSettings(const std::string& deviceType) {
    if (win16::mci::driverOf(deviceType) != "qm5") return std::nullopt;
    return drivers::qm5::frameSizeFromSettings();
}

void setSourceTrust(const drivers::SourceTrust& trust) { drivers::video::setSourceTrust(trust); }

void beginVideoWaiting(std::function<bool()> abandon, std::chrono::steady_clock::duration alreadySpent) {
    drivers::sources::beginWaiting(std::move(abandon), alreadySpent);
}

std::chrono::steady_clock::duration videoWaitingSpent() { return drivers::sources::waitingSpent(); }

VideoFrames awaitVideoFrames(std::chrono::milliseconds atMost) { return drivers::video::awaitVideoFrames(atMost); }

void releaseKeptVideoSources() { drivers::sources::releaseKeptSources(); }

KeptVideoSourcesHold::KeptVideoSourcesHold() { drivers::sources::holdKeptSources(true); }
KeptVideoSourcesHold::~KeptVideoSourcesHold() { drivers::sources::holdKeptSources(false); }

void reportDriverSettingsTo(std::function<void(const std::string& line)> report) {
    drivers::video::reportSettingsTo(std::move(report));
}
