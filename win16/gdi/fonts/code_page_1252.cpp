#include "gdi/fonts/code_page_1252.h"

#include <array>

namespace win16::gdi::fonts {

namespace {

// 0x80 to 0x9F; 0 marks the bytes the code page leaves undefined.
constexpr std::array<char32_t, 32> kUpperControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

char32_t unicodeOf(uint8_t ansi) {
    if (ansi >= 0x80 && ansi <= 0x9F) {
        char32_t mapped = kUpperControls[ansi - 0x80];
        return mapped != 0 ? mapped : char32_t(ansi);
    }
    return ansi;
}

}  // namespace win16::gdi::fonts
