// Windows ANSI (code page 1252): the bytes a program hands to TextOut, as the
// Unicode characters a face's character map knows.
#pragma once

#include <cstdint>

namespace win16::gdi::fonts {

// 0x80-0x9F are the code page's own punctuation and letters (0x99 is the trade
// mark sign); the five bytes it leaves undefined there, like everything below
// 0x80 and from 0xA0 up, keep their value, so a face shows its .notdef for them.
char32_t unicodeOf(uint8_t ansi);

}  // namespace win16::gdi::fonts
