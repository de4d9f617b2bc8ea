/*
 * Asks the dynamic linker for this shared object's file, then derives the installation from its
 * folder and the settings file from the installation; an empty result at one step makes the next
 * one empty too.
 */
#include "own_installation.h"

#include <dlfcn.h>

namespace qm5sane {

namespace fs = std::filesystem;

fs::path ownFolder() {
    Dl_info info{};
    // Any address inside this shared object names its file.
    if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname) return {};
    return fs::path(info.dli_fname).parent_path();
}

std::optional<qm5host::Installation> ownInstallation() {
    fs::path own = ownFolder();
    if (own.empty()) return std::nullopt;
    return qm5host::installationOfSaneFolder(own);
}

fs::path installedSettingsFile() {
    auto installed = ownInstallation();
    if (!installed) return {};
    std::error_code ec;
    fs::path file = installed->settingsFile();
    // With the error_code a path that cannot be examined counts as no file instead of throwing.
    return fs::is_regular_file(file, ec) ? file : fs::path{};
}

}  // namespace qm5sane
