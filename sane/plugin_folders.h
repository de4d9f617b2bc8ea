// Where the backend looks for acquisition modules, and what it found there.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qm5host/module_loader.h"

namespace qm5sane {

// The folder holding this backend's own file (the build's bin/ when run from the
// build tree), the plug-ins folder of the installation it belongs to, then each
// folder of QM5_PLUGINS (colon-separated); each folder once.
std::vector<std::filesystem::path> pluginFolders();

// The settings file of the MCI devices, as qm5host's: QM5_SETTINGS when set,
// else the qm5.ini of the installation the backend belongs to where there is
// one, else none (an empty path: the board and the
// overlay device with their defaults).
std::filesystem::path settingsFile();

struct ModuleEntry {
    std::string name;  // the file's name without its extension: the SANE device name
    std::string title; // the Acquire menu title
    std::filesystem::path path;
    // Still loaded from the search, so that sane_open finds the module in memory
    // rather than opening and starting its file a second time.
    std::shared_ptr<const qm5host::ModuleHandle> loaded;
};

// Every acquisition module in those folders, in folder order; a name met twice
// keeps its first module.
std::vector<ModuleEntry> findModules();

}  // namespace qm5sane
