#include "gdi/fonts/face_resolution.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace win16::gdi::fonts {

namespace {

constexpr char kSystemFace[] = "System";
constexpr char kSystemFamily[] = "Liberation Sans";

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

bool equalNoCase(const std::string& a, const FcChar8* b) {
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()), b) == 0;
}

// The families the request itself named and those fontconfig's rules bind to it
// as strongly (metric-compatible substitutes); its weak ones are mere defaults.
std::vector<std::string> strongFamilies(const FcPattern* pattern) {
    std::vector<std::string> families;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type == FcTypeString && binding != FcValueBindingWeak) {
            families.emplace_back(reinterpret_cast<const char*>(value.u.s));
        }
    }
    return families;
}

bool servesFamily(const FcPattern* match, const std::vector<std::string>& families) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        for (const std::string& wanted : families) {
            if (equalNoCase(wanted, family)) return true;
        }
    }
    return false;
}

// FcFini at exit gives back what FcInit keeps for the process, so that leak
// checkers see a clean exit.
bool initialised() {
    static const bool ok = [] {
        if (FcInit() != FcTrue) return false;
        std::atexit(FcFini);
        return true;
    }();
    return ok;
}

std::optional<FaceFile> match(const std::string& family, bool bold, bool italic, bool generic) {
    if (!initialised()) return std::nullopt;
    Pattern pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return std::nullopt;
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    Pattern found(FcFontMatch(nullptr, pattern.get(), &result));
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
    } else if (equalNoCase(request.name, reinterpret_cast<const FcChar8*>(kSystemFace))) {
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

}  // namespace win16::gdi::fonts
