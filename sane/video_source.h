// The video source a device shows, as the backend checks it when it is set: the
// board's own test pattern, a local file, or a stream or capture device that
// only opening it can check. Its frame size is asked of the MCI driver itself,
// as the module asks it, so no image is decoded here.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "frame_shape.h"

namespace qm5sane {

enum class SourceKind {
    Pattern,        // empty or "pattern"
    LocalFile,      // a path, /dev/video0 included: it must exist
    PassedThrough,  // a URL (scheme://...) or a device form (FORMAT:NAME, e.g. v4l2:/dev/video0)
};
SourceKind kindOf(const std::string& source);

// Makes the MCI devices a capture of `source` through `device` ("vorqm5" for
// the board, "overlay" for the generic device alone) will find: those of the
// settings file (settingsFile) with their options, `source` over the file's
// own unless it is empty. Starts the budget of waiting for the source, which
// `abandon` (a handle's cancel, when given) ends early.
bool installDevicesFor(const std::string& source, const std::string& device, std::ostream& notes,
                       std::function<bool()> abandon = {});

// The size of the frames `device` shows from `source`: what the settings tell
// of the board's test pattern, else the driver's answer to `where ... video`;
// nothing, with the driver's reason, when it cannot show that source.
std::optional<FrameSize> probeFrameSize(const std::string& source, const std::string& device, std::string& why);

// The drivers' complaints about their settings go to the debug output, never
// to the front end's standard error.
void sendDriverReportsToDebug();
void sendDriverReportsToStandardError();

}  // namespace qm5sane
