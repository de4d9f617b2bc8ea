// qm5host list: the Acquire menu, made from the resources of every module found.
#include <ostream>

#include "commands.h"
#include "qm5host/module_loader.h"

namespace qm5host {

// Searches the folders named on the command line, or the default ones, and adds those from
// --plugins last. A module that won't load is reported and skipped without changing the status by
// itself.
int runList(const ListOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<std::filesystem::path> folders = options.folders;
    if (folders.empty()) folders = defaultModuleFolders();
    folders.insert(folders.end(), options.plugins.begin(), options.plugins.end());

    int found = 0;
    bool failed = false;
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            err << "qm5host: " << folder.string() << ": not a folder\n";
            failed = true;
            continue;
        }
        for (const auto& file : moduleFilesIn(folder)) {
            // The handle lives for one pass of the loop, so each module is released before the
            // next one is loaded.
            ModuleHandle module(file);
            if (!module.instance()) {
                err << "qm5host: skipping " << module.error() << "\n";
                continue;
            }
            if (auto title = acquireMenuTitle(module.instance())) {
                out << *title << "\t" << file.string() << "\n";
                ++found;
            }
        }
    }
    // A bad folder has already been reported, so this message is for a search that came up empty.
    if (found == 0 && !failed) {
        err << "qm5host: no acquisition modules found\n";
        return 1;
    }
    return failed ? 1 : 0;
}

}  // namespace qm5host
