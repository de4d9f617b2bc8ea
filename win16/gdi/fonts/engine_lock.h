// The font engine's one lock and FreeType library. FreeType objects are not
// thread-safe, and faces, sizes and glyph caches are shared between fonts, so
// every use of them happens under this lock. It is recursive because releasing
// the last reference to a face (which frees FreeType objects and takes the lock)
// can happen while the engine already holds it.
#pragma once

#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace win16::gdi::fonts {

std::recursive_mutex& engineLock();

// Created on first use and kept for the life of the process; null when FreeType
// cannot start. Call only with the lock held.
FT_Library freetype();

}  // namespace win16::gdi::fonts
