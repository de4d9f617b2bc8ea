// The KERNEL string procedures.
//
// A null string reads as empty and a null destination is refused with a trace
// line, where the original caught the fault and answered null. Comparisons are by
// byte (case folded in ASCII for lstrcmpi); the original's language-aware order
// is not kept, as nothing here depends on it.
#include <cstring>
#include <strings.h>

#include "kernel/trace.h"
#include "win16/windows.h"

namespace {
const char* text(LPCSTR s) { return s ? s : ""; }

int sign(int n) { return (n > 0) - (n < 0); }
}  // namespace

extern "C" int lstrlen(LPCSTR s) { return s ? int(std::strlen(s)) : 0; }

extern "C" LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
    if (!dest) {
        win16::trace("lstrcpy: no destination");
        return nullptr;
    }
    return std::strcpy(dest, text(src));
}

extern "C" LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int size) {
    if (!dest) {
        win16::trace("lstrcpyn: no destination");
        return nullptr;
    }
    if (size <= 0) return dest;
    const char* from = text(src);
    size_t n = strnlen(from, size_t(size) - 1);
    std::memmove(dest, from, n);
    dest[n] = '\0';
    return dest;
}

extern "C" LPSTR lstrcat(LPSTR dest, LPCSTR src) {
    if (!dest) {
        win16::trace("lstrcat: no destination");
        return nullptr;
    }
    return std::strcat(dest, text(src));
}

extern "C" int lstrcmp(LPCSTR a, LPCSTR b) { return sign(std::strcmp(text(a), text(b))); }

extern "C" int lstrcmpi(LPCSTR a, LPCSTR b) { return sign(strcasecmp(text(a), text(b))); }
