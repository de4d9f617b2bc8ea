// The MCI devices a run can reach.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace qm5host {

// The settings file's devices, else the board and the generic overlay device;
// `source` (any source text the drivers take: the pattern, an image, a video
// file, a stream, a capture device) feeds both.
struct DeviceOptions {
    std::filesystem::path settings;  // none when empty
    bool installedSettings = false;  // `settings` is the installed file, not one the user named
    std::string source;              // the drivers' default when empty
    // The host's wish to give up (qm5host's signals, a SANE handle's cancel),
    // asked while a video source is waited for; none when empty. Installing the
    // devices starts the acquisition's one budget of waiting for its sources:
    // every open of the board from here spends from the settings' timeout.
    std::function<bool()> abandon;
    // Waiting the host counts as part of this acquisition's, spent before it.
    std::chrono::steady_clock::duration waitedBefore{};
    // Where a warning of the settings file goes; `err` when empty.
    std::function<void(const std::string& line)> warn;
};
bool installDevices(const DeviceOptions& options, std::ostream& err);

}  // namespace qm5host
