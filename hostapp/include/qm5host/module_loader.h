// Finding and loading acquisition modules.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win16/windows.h"

namespace qm5host {

// The folder that holds the running qm5host.
std::filesystem::path programFolder();

// The module qm5host uses unless told otherwise: QM5Capt.8ba beside the program.
std::filesystem::path defaultModulePath();

// The folders searched for modules when none are named: the program's own
// folder, then, installed, the installation's plug-ins folder.
std::vector<std::filesystem::path> defaultModuleFolders();


// The driver settings file of the installation the program belongs to (see
// Installation::settingsFile), or an empty path when there is none.
std::filesystem::path installedSettingsPath();

// A loaded module, freed when it goes out of scope.
class ModuleHandle {
public:
    // Loads the module; on failure instance() is 0 and error() says why.
    explicit ModuleHandle(const std::filesystem::path& path);
    ~ModuleHandle();
    ModuleHandle(const ModuleHandle&) = delete;
    ModuleHandle& operator=(const ModuleHandle&) = delete;

    HINSTANCE instance() const { return instance_; }
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    HINSTANCE instance_ = 0;
    std::string error_;
};

// The first acquisition module in `extra` and then in the default folders,
// still loaded, so that a command loading it again finds it in memory rather
// than opening and starting its file a second time; nothing when none is found.
std::unique_ptr<ModuleHandle> loadAcquisitionModule(const std::vector<std::filesystem::path>& extra);

// The module's ENTRYPOINT1, or a null value after saying on `err` why the
// module cannot be driven (not loaded, or no such export).
FARPROC entryPointOf(const ModuleHandle& module, std::ostream& err);

// The bytes of a resource, or nothing when the module has no such resource.
std::optional<std::vector<BYTE>> readResource(HINSTANCE instance, LPCSTR name, LPCSTR type);

// The Acquire menu title ("_8BAM" 1) of an acquisition module, or nothing when
// the module does not say it is one ("PIMI" 1 of kind "Acquire").
std::optional<std::string> acquireMenuTitle(HINSTANCE instance);

// Module files in a folder: the names ending in .8ba, in any case, sorted.
std::vector<std::filesystem::path> moduleFilesIn(const std::filesystem::path& folder);

}  // namespace qm5host
