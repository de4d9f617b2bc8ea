// Fonts: LOGFONT requests resolved through fontconfig and rendered by FreeType.
//
// Sizes follow the original's logical inch of 96 pixels. A negative lfHeight is
// the character height (em) in pixels, a positive one the cell height
// (tmHeight), 0 a default of 16 pixels cell height. Metrics come from the face's
// Windows ascent and descent, so a metric-compatible face (Liberation Sans for
// "Arial") gives the original's TEXTMETRIC. Text is Windows ANSI (code page 1252):
// 0x99 is the trade mark sign.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win16/windows.h"

namespace win16::gdi::fonts {

struct Font;  // an opened face at one pixel size; shared, immutable

// Never null: a face that nothing matches falls back to a default sans face, with
// a trace line naming what was asked for and what serves it.
std::shared_ptr<const Font> openFont(const LOGFONT& request);

// The TEXTMETRIC of the font, and the family and file that serve it.
const TEXTMETRIC& metricsOf(const Font& font);
const std::string& familyOf(const Font& font);
const std::string& fileOf(const Font& font);

// The advance width of a run of text, in pixels.
int16_t textWidth(const Font& font, std::string_view text);

// A run of text rendered as 8-bit coverage (0 transparent .. 255 ink), `width`
// = textWidth, `height` = tmHeight; row 0 is the top of the character cell and
// the baseline lies at tmAscent.
struct TextMask {
    int16_t width = 0;
    int16_t height = 0;
    std::vector<uint8_t> coverage;  // width * height, rows from the top
};
TextMask renderText(const Font& font, std::string_view text);

}  // namespace win16::gdi::fonts
