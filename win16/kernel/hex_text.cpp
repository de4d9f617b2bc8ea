// Numbers in trace lines and faults.
#include "kernel/hex_text.h"

#include <cstdio>

namespace win16 {

std::string hexWord(WORD value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(value));
    return text;
}

std::string hexDword(DWORD value) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
    return text;
}

}  // namespace win16
