// The MCI devices a run can reach.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace qm5host {

// The settings file's devices, else the board and the generic overlay device;
// `source` (pattern or an image file) feeds both.
struct DeviceOptions {
    std::filesystem::path settings;  // none when empty
    bool installedSettings = false;  // `settings` is the installed file, not one the user named
    std::string source;              // the drivers' default when empty
};
bool installDevices(const DeviceOptions& options, std::ostream& err);

}  // namespace qm5host
