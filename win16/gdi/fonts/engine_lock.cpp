#include "gdi/fonts/engine_lock.h"

namespace win16::gdi::fonts {

std::recursive_mutex& engineLock() {
    // Never destroyed: fonts held by other statics release their faces, and so
    // take the lock, during exit after this file's statics would be gone.
    static std::recursive_mutex& lock = *new std::recursive_mutex;
    return lock;
}

}  // namespace win16::gdi::fonts
