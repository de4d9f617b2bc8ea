/*
 * Finds a plug-in in the folder of the library holding this code, loads it and returns the table
 * its entry function gives. Each failure is traced and yields null.
 */
#include "gdi/fonts/plugin_loading.h"

#include <dlfcn.h>

#include <filesystem>

#include "kernel/trace.h"

namespace win16::gdi::fonts {

std::string pluginPath(const char* file) {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<const void*>(&pluginPath), &self) || !self.dli_fname) return {};
    return (std::filesystem::path(self.dli_fname).parent_path() / file).string();
}

const void* pluginCalls(const char* file, const char* entry, const char* what) {
    std::string path = pluginPath(file);
    if (path.empty()) {
        win16::trace(std::string("fonts: cannot tell where the platform library lies, to load ") + what);
        return nullptr;
    }
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        win16::trace(std::string("fonts: cannot load ") + what + ": " + dlerror());
        return nullptr;
    }
    using Entry = const void*();
    auto found = reinterpret_cast<Entry*>(dlsym(plugin, entry));
    if (!found) {
        win16::trace("fonts: " + path + " has no " + entry);
        return nullptr;
    }
    // The handle is not closed on this path, since the table returned lies in the plug-in and
    // would vanish with it.
    return found();
}

}  // namespace win16::gdi::fonts
