/*
 * Locates plug-ins relative to the file this code itself was loaded from, then either names their
 * path or calls an exported function and hands back the pointer it returns.
 */
#include "gdi/fonts/plugin_loading.h"

#include "kernel/trace.h"
#include "qm5/plugin_library.h"

namespace win16::gdi::fonts {
namespace {

std::filesystem::path platformLibrary() { return qm5::fileHolding(reinterpret_cast<const void*>(&pluginPath)); }

}  // namespace

std::string pluginPath(const char* file) {
    std::filesystem::path platform = platformLibrary();
    // An unknown platform file gives an empty string, not a path built on nothing.
    return platform.empty() ? std::string() : qm5::PluginLibrary(platform, file).path().string();
}

const void* pluginCalls(const char* file, const char* entry, const char* what) {
    std::string why;
    using Entry = const void*();
    Entry* found = qm5::PluginLibrary(platformLibrary(), file).function<Entry>(entry, why);
    if (!found) {
        win16::trace(std::string("fonts: ") + what + ": " + why);
        return nullptr;
    }
    return found();
}

}  // namespace win16::gdi::fonts
