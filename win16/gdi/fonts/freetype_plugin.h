// What the font engine asks of FreeType. FreeType lives in a plug-in of its own
// beside the platform library, loaded only when a face must be opened or
// rendered: a run whose sizes are all in the glyph cache never loads it, nor
// the libraries behind it. Every call is made with engineLock held.
#pragma once

#include <cstdint>

#include "gdi/fonts/cell_metrics.h"
#include "gdi/fonts/glyph.h"

namespace win16::gdi::fonts {

struct FreetypeCalls {
    // A scalable face of the file and its design metrics; null when the file
    // cannot be opened or holds no scalable face.
    void* (*openFace)(const char* path, int index, DesignMetrics* design);
    void (*closeFace)(void* face);
    // The face at `em` pixels; null when FreeType cannot make that size.
    void* (*openSize)(void* face, int em);
    void (*closeSize)(void* size);
    // The character's hinted, anti-aliased glyph at the size (the face's
    // .notdef for one it lacks); false when FreeType fails on it.
    bool (*render)(void* face, void* size, uint32_t unicode, Glyph* glyph);
};

inline constexpr char kFreetypePluginFile[] = "libwin16-freetype.so";
inline constexpr char kFreetypePluginEntry[] = "Win16FreetypeCalls";

}  // namespace win16::gdi::fonts
