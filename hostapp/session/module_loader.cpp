/*
 * Finds acquisition modules in a list of folders, loads them and reads their resources. A file
 * counts as an acquisition module only if it loads and acquireMenuTitle finds both its kind and
 * its title. ModuleHandle owns the loaded library, so an instance or entry point taken from it is
 * good only while the handle lives.
 */
#include "qm5host/module_loader.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <strings.h>
#include <unistd.h>

#include "qm5host/installation.h"
#include "win16/module_format.h"

namespace qm5host {

namespace fs = std::filesystem;

fs::path programFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the current folder stands in for the program's.
    return ec ? fs::current_path() : self.parent_path();
}

fs::path defaultModulePath() { return programFolder() / "QM5Capt.8ba"; }

std::vector<fs::path> defaultModuleFolders() {
    std::vector<fs::path> folders{programFolder()};
    // The program's own folder stays first, so a module beside the program is found before an
    // installed one.
    if (auto installed = installationOfProgramFolder(programFolder())) folders.push_back(installed->pluginFolder());
    return folders;
}

fs::path installedSettingsPath() {
    auto installed = installationOfProgramFolder(programFolder());
    if (!installed) return {};
    std::error_code ec;
    fs::path file = installed->settingsFile();
    return fs::is_regular_file(file, ec) ? file : fs::path{};
}

ModuleHandle::ModuleHandle(const fs::path& path) : path_(path) {
    HINSTANCE result = LoadLibrary(path.c_str());
    // A value below HINSTANCE_ERROR is an error code, not an instance, and must not reach
    // FreeLibrary.
    if (result < HINSTANCE_ERROR) {
        error_ = Win16LoadLibraryError();
        if (error_.empty()) error_ = path.string() + ": cannot be loaded (error " + std::to_string(result) + ")";
        return;
    }
    instance_ = result;
}

ModuleHandle::~ModuleHandle() {
    if (instance_) FreeLibrary(instance_);
}

// Folders in `extra` are searched before the default ones, and the first match wins. A rejected
// candidate is unloaded as its handle goes out of scope; null means no folder held a match.
std::unique_ptr<ModuleHandle> loadAcquisitionModule(const std::vector<fs::path>& extra) {
    std::vector<fs::path> folders = extra;
    for (auto& folder : defaultModuleFolders()) folders.push_back(folder);
    for (const auto& folder : folders) {
        for (const auto& file : moduleFilesIn(folder)) {
            auto module = std::make_unique<ModuleHandle>(file);
            if (module->instance() && acquireMenuTitle(module->instance())) return module;
        }
    }
    return nullptr;
}

FARPROC entryPointOf(const ModuleHandle& module, std::ostream& err) {
    if (!module.instance()) {
        err << "qm5host: " << module.error() << "\n";
        return FARPROC{0};
    }
    FARPROC entry = GetProcAddress(module.instance(), "ENTRYPOINT1");
    if (!entry) err << "qm5host: " << module.path().string() << " exports no ENTRYPOINT1\n";
    return entry;
}

std::optional<std::vector<BYTE>> readResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    HRSRC found = FindResource(instance, name, type);
    if (!found) return std::nullopt;
    DWORD size = SizeofResource(instance, found);
    std::vector<BYTE> bytes(size);
    // An empty resource gives an empty vector; nullopt is kept for one that is absent or cannot be
    // read.
    if (size == 0) return bytes;
    HGLOBAL loaded = LoadResource(instance, found);
    if (!loaded) return std::nullopt;
    FarPtr<void> data = LockResource(loaded);
    if (data) {
        std::memcpy(bytes.data(), data.get(), size);
        GlobalUnlock(loaded);
    }
    FreeResource(loaded);
    if (!data) return std::nullopt;
    return bytes;
}

std::optional<std::string> acquireMenuTitle(HINSTANCE instance) {
    auto kind = readResource(instance, MAKEINTRESOURCE(1), "PIMI");
    // The 8 bytes compared take in the null after "Acquire", so a longer word does not match. With
    // the 2 bytes before them, that makes the minimum of 10.
    if (!kind || kind->size() < 10 || std::memcmp(kind->data() + 2, "Acquire", 8) != 0) return std::nullopt;
    auto title = readResource(instance, MAKEINTRESOURCE(1), "_8BAM");
    if (!title || title->size() < 3) return std::nullopt;
    auto begin = title->begin() + 2;
    // The title ends at the first null, or at the end of the resource if it has none.
    return std::string(begin, std::find(begin, title->end(), BYTE(0)));
}

std::vector<fs::path> moduleFilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // With `ec` given, a folder that cannot be opened yields no entries instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        if (strcasecmp(entry.path().extension().c_str(), ".8ba") == 0) found.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the first match in a folder the same on each
    // run.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace qm5host
