/*
 * Sets up the MCI devices for a chosen source and asks the driver how large its frames are.
 * probeFrameSize installs the devices, takes the size from the settings when they tell it, and
 * otherwise opens the device under an alias, asks and closes it. installDevicesFor and
 * settingsSourceOf both clear the same MCI registry before filling it, so whoever needs a chosen
 * source's devices after settingsSourceOf must install them again.
 */
#include "video_source.h"

#include <sstream>

#include "debug.h"
#include "plugin_folders.h"
#include "drivers/cameras.h"
#include "drivers/drivers.h"
#include "qm5host/devices.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"

namespace qm5sane {

namespace {

constexpr const char* kProbeAlias = "QM5SaneProbe";

std::string mciErrorText(DWORD error) {
    char text[256] = "";
    if (!mciGetErrorString(error, text, sizeof text)) return "MCI error " + std::to_string(error);
    return text;
}

// "0 0 W H" as the drivers answer `where ... video`.
std::optional<FrameSize> parseWhere(const std::string& reply) {
    std::istringstream in(reply);
    long left = -1, top = -1, width = 0, height = 0;
    // The first two numbers are read only to get past them: "0 0 320 240" gives 320 by 240. A
    // short reply, or a side outside 1 to 32767, gives nothing.
    if (!(in >> left >> top >> width >> height) || width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return {};
    return FrameSize{SANE_Int(width), SANE_Int(height)};
}

}  // namespace

bool installDevicesFor(const SourceChoice& source, const std::string& device, std::ostream& notes,
                       std::function<bool()> abandon, SourceWaits::Clock::duration waitedBefore) {
    // Each run sees the settings file and its own options, nothing an earlier one set.
    win16::mci::clearRegistry();
    qm5host::DeviceOptions devices;
    devices.settings = settingsFile();
    if (!devices.settings.empty()) debug(2, "MCI devices from " + devices.settings.string());
    devices.source = source.text;
    devices.abandon = std::move(abandon);
    devices.waitedBefore = waitedBefore;
    devices.warn = [](const std::string& line) { debug(1, line); };
    // On failure the client's controls and the source's trust are not applied, so the caller must
    // not go on to open a device.
    if (!qm5host::installDevices(devices, notes)) return false;
    // The controls the client set, over the settings' own.
    for (const ControlChoice& control : source.controls)
        for (const char* driver : {"qm5", "overlay"})
            win16::mci::setDriverOption(driver, std::string(drivers::cameras::kControlKeyPrefix) + control.name,
                                        control.value);
    setSourceTrust(source.trust);
    if (device == "overlay") win16::mci::removeDeviceType("vorqm5");
    return true;
}

std::optional<FrameSize> probeFrameSize(const SourceChoice& source, const std::string& device, SourceWaits& waits,
                                       std::string& why) {
    std::ostringstream notes;
    if (!installDevicesFor(source, device, notes, {}, waits.before())) {
        why = "the MCI devices cannot be set up: " + notes.str();
        return {};
    }
    // The board showing its test pattern: the settings say what an open would.
    if (auto known = frameSizeFromSettings(device)) return FrameSize{SANE_Int(known->first), SANE_Int(known->second)};
    std::string complaint;
    // Keeps the last complaint only. The handler refers to a local variable, so it has to be
    // replaced before this function returns; that is done straight after the open, ahead of the
    // error check.
    reportDriverSettingsTo([&complaint](const std::string& line) { complaint = line; });
    const std::string open = "open " + device + " alias " + kProbeAlias;
    DWORD error = mciSendString(open.c_str(), nullptr, 0, 0);
    // Recorded right after the open, because SourceWaits measures the pause to the next wait from
    // this moment.
    waits.ended(videoWaitingSpent(), error == 0);
    sendDriverReportsToDebug();
    if (error) {
        // The driver's own complaint is preferred; MCI's text for the error code stands in when
        // there was none.
        why = complaint.empty() ? device + " cannot be opened: " + mciErrorText(error) : complaint;
        return {};
    }
    char reply[256] = "";
    error = mciSendString((std::string("where ") + kProbeAlias + " video").c_str(), reply, sizeof reply, 0);
    // Closed before the error is looked at, so a failed query does not leave the alias open. The
    // result of closing is ignored, and error still holds that of the query.
    mciSendString((std::string("close ") + kProbeAlias).c_str(), nullptr, 0, 0);
    if (error) {
        why = device + " does not tell its frame's size: " + mciErrorText(error);
        return {};
    }
    auto size = parseWhere(reply);
    if (!size) why = device + " answers \"" + std::string(reply) + "\" for its frame's size";
    return size;
}

SettingsSource settingsSourceOf(const std::string& device) {
    SettingsSource found;
    const std::filesystem::path settings = settingsFile();
    win16::mci::clearRegistry();
    std::string why;
    // Without readable settings the answer is empty, which stands for the test pattern with no
    // controls.
    if (settings.empty() || !win16::mci::loadSettings(settings.string(), &why)) return found;
    std::string driver = win16::mci::driverOf(device);
    // A device for which no driver is found is looked up under a default name: "overlay" for the
    // overlay, "qm5" for anything else.
    if (driver.empty()) driver = device == "overlay" ? "overlay" : "qm5";
    const std::string prefix(drivers::cameras::kControlKeyPrefix);
    for (const auto& [key, value] : win16::mci::driverOptions(driver)) {
        // Other keys are passed over. Controls are stored without their prefix, so
        // control.brightness is found under "brightness".
        if (key == "source") found.text = value;
        else if (key.compare(0, prefix.size(), prefix) == 0) found.controls[key.substr(prefix.size())] = value;
    }
    return found;
}

void sendDriverReportsToDebug() {
    reportDriverSettingsTo([](const std::string& line) { debug(1, line); });
}

void sendDriverReportsToStandardError() { reportDriverSettingsTo({}); }

}  // namespace qm5sane
