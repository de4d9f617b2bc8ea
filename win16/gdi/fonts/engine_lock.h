// The font engine's one lock. FreeType objects are not
// thread-safe, and faces, sizes and glyph caches are shared between fonts, so
// every use of them happens under this lock. It is recursive because releasing
// the last reference to a face (which frees FreeType objects and takes the lock)
// can happen while the engine already holds it.
#pragma once

#include <mutex>

namespace win16::gdi::fonts {

std::recursive_mutex& engineLock();

}  // namespace win16::gdi::fonts
