// Where this backend lies, and the installation it belongs to.
#pragma once

#include <filesystem>
#include <optional>

#include "qm5host/installation.h"

namespace qm5sane {

// The folder holding this backend's own file (the build's bin/ in the build
// tree), or an empty path when it cannot be told.
std::filesystem::path ownFolder();

// The installation whose SANE folder holds this backend, or nothing in the build tree.
std::optional<qm5host::Installation> ownInstallation();

// That installation's driver settings file where it is there, else an empty path.
std::filesystem::path installedSettingsFile();

}  // namespace qm5sane
