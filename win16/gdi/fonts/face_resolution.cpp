#include "gdi/fonts/face_resolution.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gdi/fonts/face_cache.h"
#include "gdi/fonts/fontconfig_plugin.h"
#include "gdi/fonts/plugin_loading.h"
#include "kernel/trace.h"

namespace win16::gdi::fonts {

namespace {

constexpr char kSystemFace[] = "System";
constexpr char kSystemFamily[] = "Liberation Sans";

// Set once the plug-in is loaded, so that forgetting it never loads it.
std::atomic<const FontconfigCalls*> loadedFontconfig{nullptr};
std::atomic<bool> guestOfProcess{false};

// The plug-in, loaded from beside this library on first use and kept; null,
// said once in the trace, when it cannot be loaded.
const FontconfigCalls* fontconfig() {
    static const auto* calls = [] {
        const auto* found = static_cast<const FontconfigCalls*>(
            pluginCalls(kFontconfigPluginFile, kFontconfigPluginEntry, "fontconfig's plug-in"));
        loadedFontconfig = found;
        if (found && !guestOfProcess) std::atexit(found->endForProcess);
        return found;
    }();
    return calls;
}

// As fontconfig compares names, which folds only A to Z in plain ASCII: a
// name of plain ASCII needs no fontconfig for it, nor the locale.
bool equalNoCase(const std::string& a, const std::string& b) {
    auto ascii = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const FontconfigCalls* calls = ascii(a) && ascii(b) ? nullptr : fontconfig();
    if (calls) return calls->equalNoCase(a, b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

std::optional<FaceFile> match(const std::string& family, bool bold, bool italic, bool generic) {
    // The flags first, so that no family name can stand for another question.
    std::string question = std::string(bold ? "b" : "-") + (italic ? "i" : "-") + (generic ? "g" : "-") + family;
    if (auto known = keptAnswers().find(question)) return *known;
    const FontconfigCalls* calls = fontconfig();
    if (!calls) return std::nullopt;
    bool answered = false;
    std::optional<FaceFile> face = calls->ask(family, bold, italic, generic, &answered);
    if (answered) keptAnswers().remember(question, face, calls->sources());
    return face;
}

}  // namespace

FaceRequest requestOf(const LOGFONT& font) {
    FaceRequest request;
    const char* name = font.lfFaceName;
    request.name.assign(name, strnlen(name, LF_FACESIZE - 1));
    request.bold = font.lfWeight >= FW_BOLD;
    request.italic = font.lfItalic != 0;
    if (request.name.empty()) {
        request.family = (font.lfPitchAndFamily & 0xF0) == FF_ROMAN ? "serif" : "sans-serif";
        request.generic = true;
    } else if (equalNoCase(request.name, kSystemFace)) {
        request.family = kSystemFamily;
        request.bold = true;
    } else {
        request.family = request.name;
    }
    return request;
}

std::optional<FaceFile> findFace(const FaceRequest& request) {
    return match(request.family, request.bold, request.italic, request.generic);
}

std::optional<FaceFile> findDefaultSans(bool bold, bool italic) {
    return match("sans-serif", bold, italic, true);
}

void setGuestOfProcess(bool guest) { guestOfProcess = guest; }

void forgetFontconfig() {
    if (const FontconfigCalls* calls = loadedFontconfig.load()) calls->forget();
}

}  // namespace win16::gdi::fonts
