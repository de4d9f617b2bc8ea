/*
 * Builds the list of folders to search and loads the modules in them, keeping those that start and
 * give an Acquire menu title. The order in which pluginFolders adds folders decides which of two
 * modules with one name wins in findModules. The environment is read again at each call and
 * nothing is cached.
 */
#include "plugin_folders.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "debug.h"
#include "own_installation.h"
#include "qm5host/module_loader.h"

namespace qm5sane {

namespace fs = std::filesystem;

namespace {

// Folders are compared in canonical form, so a link or a ".." cannot list one twice. A folder that
// does not exist is still added; findModules passes over it.
void addFolder(std::vector<fs::path>& folders, const fs::path& folder) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder, ec);
    if (ec) canonical = folder;
    if (std::find(folders.begin(), folders.end(), canonical) == folders.end()) folders.push_back(canonical);
}

}  // namespace

fs::path settingsFile() {
    // A variable that is set but empty counts as unset.
    if (const char* named = std::getenv("QM5_SETTINGS"); named && *named) return named;
    return installedSettingsFile();
}

std::vector<fs::path> pluginFolders() {
    std::vector<fs::path> folders;
    if (fs::path own = ownFolder(); !own.empty()) addFolder(folders, own);
    if (auto installed = ownInstallation()) addFolder(folders, installed->pluginFolder());
    if (const char* extra = std::getenv("QM5_PLUGINS")) {
        std::stringstream list(extra);
        std::string item;
        while (std::getline(list, item, ':'))
            if (!item.empty()) addFolder(folders, item);
    }
    return folders;
}

std::vector<ModuleEntry> findModules() {
    std::vector<ModuleEntry> found;
    for (const auto& folder : pluginFolders()) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            debug(2, "no folder " + folder.string());
            continue;
        }
        for (const auto& file : qm5host::moduleFilesIn(folder)) {
            // Shared, because the entry keeps this handle loaded; a module skipped below loses its
            // last owner here and is released.
            auto module = std::make_shared<const qm5host::ModuleHandle>(file);
            if (!module->instance()) {
                debug(1, "skipping " + module->error());
                continue;
            }
            auto title = qm5host::acquireMenuTitle(module->instance());
            if (!title) continue;
            std::string name = file.stem().string();
            // Names are file stems, so files of one stem in two folders clash even when their
            // titles differ.
            bool taken = std::any_of(found.begin(), found.end(), [&](const ModuleEntry& e) { return e.name == name; });
            if (taken) {
                debug(1, "skipping " + file.string() + ": a module named " + name + " came first");
                continue;
            }
            debug(2, "found " + name + " (" + *title + ") at " + file.string());
            found.push_back({name, *title, file, std::move(module)});
        }
    }
    return found;
}

}  // namespace qm5sane
