#include "gdi/fonts/engine_lock.h"

namespace win16::gdi::fonts {

std::recursive_mutex& engineLock() {
    // Never destroyed: fonts held by other statics release their faces, and so
    // take the lock, during exit after this file's statics would be gone.
    static std::recursive_mutex& lock = *new std::recursive_mutex;
    return lock;
}

FT_Library freetype() {
    // Never released: faces may outlive any static destructor order we could pick.
    static FT_Library library = [] {
        FT_Library created = nullptr;
        return FT_Init_FreeType(&created) == 0 ? created : nullptr;
    }();
    return library;
}

}  // namespace win16::gdi::fonts
