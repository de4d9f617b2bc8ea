// What the face resolution asks of fontconfig. Fontconfig lives in a plug-in
// of its own beside the platform library, loaded only when the face cache has
// no answer: a run whose faces are all known never loads it, nor the XML
// parser behind it, nor reads fontconfig's configuration.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gdi/fonts/face_resolution.h"

namespace win16::gdi::fonts {

struct FontconfigCalls {
    // Fontconfig's answer; `answered` false when it could not be asked at all.
    std::optional<FaceFile> (*ask)(const std::string& family, bool bold, bool italic, bool generic, bool* answered);
    // What fontconfig read to answer, and where a user's configuration or fonts
    // would appear if they were made now.
    std::vector<std::string> (*sources)();
    // Fontconfig's own comparison of names, which folds more than ASCII.
    bool (*equalNoCase)(const std::string& a, const std::string& b);
    // Gives back the configuration and font caches loaded for the answers;
    // the next question loads them again.
    void (*forget)();
    // forget(), then FcFini: only at the end of a process that is the host's own.
    void (*endForProcess)();
};

inline constexpr char kFontconfigPluginFile[] = "libwin16-fontconfig.so";
inline constexpr char kFontconfigPluginEntry[] = "Win16FontconfigCalls";

}  // namespace win16::gdi::fonts
