// The plug-in that asks fontconfig (see fontconfig_plugin.h).
#include "gdi/fonts/fontconfig_plugin.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace win16::gdi::fonts {
namespace {

// Patterns made by FcPatternCreate and FcFontMatch belong to the caller, so this frees them on
// every early return of ask. Strings got from a pattern stay its property and die with it.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

bool equalNoCase(const std::string& a, const std::string& b) {
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                              reinterpret_cast<const FcChar8*>(b.c_str())) == 0;
}

// The families the request itself named and those fontconfig's rules bind to it
// as strongly (metric-compatible substitutes); its weak ones are mere defaults.
std::vector<std::string> strongFamilies(const FcPattern* pattern) {
    std::vector<std::string> families;
    FcValue value;
    FcValueBinding binding;
    // The index walks the pattern's family values in order until fontconfig reports no more.
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type == FcTypeString && binding != FcValueBindingWeak) {
            families.emplace_back(reinterpret_cast<const char*>(value.u.s));
        }
    }
    return families;
}

// A match can carry several family names, and one that equals a wanted name is enough. An empty
// list of wanted names gives false.
bool servesFamily(const FcPattern* match, const std::vector<std::string>& families) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        for (const std::string& wanted : families) {
            if (equalNoCase(wanted, reinterpret_cast<const char*>(family))) return true;
        }
    }
    return false;
}

// Our own configuration, never fontconfig's current one: the process we run in
// may be a front end whose toolkit holds fontconfig too, and FcFini there
// insists that every configuration and cache be gone. So nothing here calls
// FcInit, and FcFini only for a process that is the host's own (endForProcess);
// forget() gives back all that was loaded. Under the mutex, since the face
// resolution may ask from the preparing thread.
std::mutex configLock;
FcConfig* ownConfig = nullptr;

FcConfig* config() {
    if (!ownConfig) ownConfig = FcInitLoadConfigAndFonts();
    return ownConfig;
}

void forget() {
    std::lock_guard<std::mutex> lock(configLock);
    if (ownConfig) FcConfigDestroy(ownConfig);
    ownConfig = nullptr;
}

// What fontconfig keeps for the whole process (the objects and rules its
// configuration files named) goes only with FcFini, so that leak checkers see
// a clean exit of a process that is ours.
void endForProcess() {
    forget();
    FcFini();
}

std::vector<std::string> sources() {
    std::lock_guard<std::mutex> lock(configLock);
    std::vector<std::string> paths;
    FcConfig* own = config();
    if (!own) return paths;
    auto add = [&](FcStrList* list) {
        if (!list) return;
        while (FcChar8* path = FcStrListNext(list)) paths.emplace_back(reinterpret_cast<const char*>(path));
        FcStrListDone(list);
    };
    add(FcConfigGetConfigFiles(own));
    // A file added to a folder of configuration files changes the folder.
    for (size_t i = 0, files = paths.size(); i < files; ++i)
        paths.push_back(std::filesystem::path(paths[i]).parent_path().string());
    add(FcConfigGetFontDirs(own));
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    if (home && *home) {
        std::string h = home;
        for (const char* own : {"/.fonts.conf", "/.fonts.conf.d", "/.fonts"}) paths.push_back(h + own);
        if (!config || !*config) paths.push_back(h + "/.config/fontconfig");
        if (!data || !*data) paths.push_back(h + "/.local/share/fonts");
    }
    if (config && *config) paths.push_back(std::string(config) + "/fontconfig");
    if (data && *data) paths.push_back(std::string(data) + "/fonts");
    return paths;
}

std::optional<FaceFile> ask(const std::string& family, bool bold, bool italic, bool generic, bool* answered) {
    *answered = false;
    std::lock_guard<std::mutex> lock(configLock);
    FcConfig* own = config();
    if (!own) return std::nullopt;
    Pattern pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(own, pattern.get(), FcMatchPattern)) return std::nullopt;
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    Pattern found(FcFontMatch(own, pattern.get(), &result));
    *answered = true;
    if (!found || result != FcResultMatch) return std::nullopt;
    if (!generic && !servesFamily(found.get(), strongFamilies(pattern.get()))) return std::nullopt;

    FcChar8* path = nullptr;
    FcChar8* name = nullptr;
    int index = 0;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &path) != FcResultMatch) return std::nullopt;
    if (FcPatternGetString(found.get(), FC_FAMILY, 0, &name) != FcResultMatch) return std::nullopt;
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
    return FaceFile{reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(path), index};
}

constexpr FontconfigCalls kCalls{ask, sources, equalNoCase, forget, endForProcess};

}  // namespace
}  // namespace win16::gdi::fonts

// Unmangled and exported so that dlsym finds it under the name in kFontconfigPluginEntry.
extern "C" __attribute__((visibility("default"))) const void* Win16FontconfigCalls() { return &win16::gdi::fonts::kCalls; }
