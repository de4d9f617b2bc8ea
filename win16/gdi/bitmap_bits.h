// Bitmaps as bytes: the layout of GetBitmapBits and SetBitmapBits, and the
// decoder of device-independent bitmaps (BITMAP resources).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gdi/surface.h"

namespace win16::gdi {

// Whether a bitmap of this size may be made; false with the reason.
bool bitmapSizeAllowed(int32_t width, int32_t height, bool monochrome, std::string* why);

// Rows from the top, each padded to a 16-bit word. Monochrome: 1 bit per pixel,
// the leftmost pixel in the top bit, 1 white. Colour: B, G, R bytes per pixel.
std::vector<uint8_t> packBits(const Surface& surface);
// Sets pixels from the first bytes of that layout; a short buffer sets fewer rows.
void unpackBits(Surface& surface, std::span<const uint8_t> bits);

// A packed DIB (BITMAPINFOHEADER or BITMAPCOREHEADER, colour table, bottom-up
// uncompressed bits of 1, 4, 8 or 24 bits per pixel) as a surface: monochrome
// when it has 1 bit per pixel and its two colours are black and white, in either
// order; colour otherwise. Nothing, with the reason, for anything else.
std::optional<Surface> decodeDib(std::span<const uint8_t> dib, std::string* why);

}  // namespace win16::gdi
