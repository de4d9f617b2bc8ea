/*
 * Searches a list of folders for module files and keeps those that load and have an Acquire menu
 * title. Each module's GIMP procedure names are built from its file stem alone, so a name can be
 * turned back into a module by repeating the search, which moduleOfProcedure does; no result is
 * kept between calls. Folder order matters, because the first module to claim a procedure name
 * wins. The search and settingsFile both ask ownInstallation whether the program runs from an
 * installed tree.
 */
#include "offered_modules.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "qm5host/installation.h"
#include "qm5host/module_loader.h"
#include "win16/windows.h"

namespace qm5gimp {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProcedurePrefix = "plug-in-qm5capture-";
constexpr const char* kAboutSuffix = "-about";

// dladdr names the library or executable that holds the address. The path is empty when it finds
// none; if the name cannot be made canonical, the loader's spelling is used.
fs::path folderOfObjectHolding(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    std::error_code ec;
    fs::path file = fs::weakly_canonical(info.dli_fname, ec);
    return (ec ? fs::path(info.dli_fname) : file).parent_path();
}

// Installed, this program lies in PREFIX/QM5_INSTALL_GIMP_DIR/qm5capture.
std::optional<qm5host::Installation> ownInstallation() {
    fs::path folder = folderOfObjectHolding(reinterpret_cast<const void*>(&findModules));
    const fs::path below = QM5_INSTALL_GIMP_DIR;
    // Compares the folder's tail with the configured path from the last part backwards, dropping
    // each part that matches. With a configured a/b, /opt/a/b loses b, then a, and leaves /opt as
    // the prefix; one mismatch means no installation.
    for (auto part = below.end(); part != below.begin();) {
        --part;
        if (folder.filename() != *part) return std::nullopt;
        folder = folder.parent_path();
    }
    qm5host::Installation installation{folder};
    std::error_code ec;
    if (!fs::is_directory(installation.pluginFolder(), ec)) return std::nullopt;
    return installation;
}

void addFolder(std::vector<fs::path>& folders, const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder, ec);
    if (ec) canonical = folder;
    // Compared in canonical form, so a folder reached by two spellings or a symlink is searched
    // once, at its earliest place.
    if (std::find(folders.begin(), folders.end(), canonical) == folders.end()) folders.push_back(canonical);
}

std::vector<fs::path> moduleFolders() {
    std::vector<fs::path> folders;
    // Where the platform library lies: the build tree keeps the modules there.
    addFolder(folders, folderOfObjectHolding(reinterpret_cast<const void*>(&LoadLibrary)));
    if (auto installed = ownInstallation()) addFolder(folders, installed->pluginFolder());
    if (const char* extra = std::getenv("QM5_PLUGINS")) {
        std::stringstream list(extra);
        std::string item;
        while (std::getline(list, item, ':')) addFolder(folders, item);
    }
    return folders;
}

std::string procedureWord(const std::string& name) {
    std::string word;
    // "My_Capt2" becomes "my-capt2". The unsigned char keeps bytes above 127 within the range
    // isalnum and tolower accept.
    for (unsigned char c : name) word += std::isalnum(c) ? char(std::tolower(c)) : '-';
    return word;
}

}  // namespace

std::string OfferedModule::acquireProcedure() const { return kProcedurePrefix + procedureWord(name); }

std::string OfferedModule::aboutProcedure() const { return acquireProcedure() + kAboutSuffix; }

std::string OfferedModule::plainTitle() const {
    std::string plain = title;
    while (!plain.empty() && (plain.back() == '.' || plain.back() == ' ')) plain.pop_back();
    return plain;
}

std::vector<OfferedModule> findModules() {
    std::vector<OfferedModule> found;
    for (const fs::path& folder : moduleFolders()) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        for (const fs::path& file : qm5host::moduleFilesIn(folder)) {
            OfferedModule offered{file.stem().string(), {}, file};
            // Two names GIMP would take for one procedure are one module.
            bool taken = std::any_of(found.begin(), found.end(), [&](const OfferedModule& m) {
                return m.acquireProcedure() == offered.acquireProcedure();
            });
            if (taken) continue;
            // Loaded only after the name check, so a duplicate is not loaded. A file that fails
            // here or has no title claims no name, and a later folder may still supply it.
            qm5host::ModuleHandle module(file);
            if (!module.instance()) continue;
            auto title = qm5host::acquireMenuTitle(module.instance());
            if (!title) continue;
            offered.title = *title;
            found.push_back(std::move(offered));
        }
    }
    return found;
}

// `about` is written only when a module matches.
std::optional<OfferedModule> moduleOfProcedure(const std::string& procedure, bool& about) {
    for (OfferedModule& module : findModules()) {
        if (procedure == module.acquireProcedure() || procedure == module.aboutProcedure()) {
            about = procedure == module.aboutProcedure();
            return std::move(module);
        }
    }
    return std::nullopt;
}

fs::path settingsFile(bool& installed) {
    installed = false;
    // A named file is returned without a look at whether it exists, and `installed` stays false;
    // an empty variable counts as unset.
    if (const char* named = std::getenv("QM5_SETTINGS"); named && *named) return named;
    auto installation = ownInstallation();
    if (!installation) return {};
    std::error_code ec;
    fs::path file = installation->settingsFile();
    if (!fs::is_regular_file(file, ec)) return {};
    installed = true;
    return file;
}

}  // namespace qm5gimp
