// The video source a device shows, handed to the board's driver with who named
// it. Its frame size is asked of the MCI driver itself, as the module asks it,
// so no image is decoded here.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include "frame_shape.h"
#include "source_offer.h"
#include "source_waits.h"

namespace qm5sane {

// Makes the MCI devices a capture of `source` through `device` ("vorqm5" for
// the board, "overlay" for the generic device alone) will find: those of the
// settings file (settingsFile) with their options, the chosen text over the
// file's own source unless it is empty, and what its namer may open. Starts
// the budget of waiting for the source, which `abandon` (a handle's cancel,
// when given) ends early.
bool installDevicesFor(const SourceChoice& source, const std::string& device, std::ostream& notes,
                       std::function<bool()> abandon = {}, SourceWaits::Clock::duration waitedBefore = {});

// The size of the frames `device` shows from `source`: what the settings tell
// of the board's test pattern, else the driver's answer to `where ... video`;
// nothing, with the driver's reason, when it cannot show that source.
std::optional<FrameSize> probeFrameSize(const SourceChoice& source, const std::string& device, SourceWaits& waits,
                                       std::string& why);

// What the driver settings say of `device`'s source: its text (empty for the
// test pattern) and the camera controls they set (control.NAME=VALUE, by NAME).
struct SettingsSource {
    std::string text;
    std::map<std::string, std::string> controls;
};
SettingsSource settingsSourceOf(const std::string& device);

// The drivers' complaints about their settings go to the debug output, never
// to the front end's standard error.
void sendDriverReportsToDebug();
void sendDriverReportsToStandardError();

}  // namespace qm5sane
