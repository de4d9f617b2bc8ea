/*
 * Checks the translation of single code page 1252 bytes to Unicode. The samples cover the ranges
 * that map to themselves and the block from 0x80 to 0x9F, where most bytes map elsewhere.
 */
#include "gdi/fonts/code_page_1252.h"

#include <gtest/gtest.h>

namespace win16::gdi::fonts {
namespace {

TEST(CodePage1252, MapsBytesToUnicode) {
    struct Case {
        uint8_t ansi;
        char32_t unicode;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F},
        {0x80, 0x20AC}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x91, 0x2018}, {0x97, 0x2014},
        {0x99, 0x2122}, {0x9F, 0x0178},
        // Undefined in the code page: kept, so the face shows its .notdef.
        {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
        {0xA0, 0x00A0}, {0xA9, 0x00A9}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        // The cast makes the byte print as a number instead of a character.
        EXPECT_EQ(unicodeOf(c.ansi), c.unicode) << "byte 0x" << std::hex << int(c.ansi);
    }
}

}  // namespace
}  // namespace win16::gdi::fonts
