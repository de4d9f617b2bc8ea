// PNG files in memory, through libpng's simplified interface.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qm5::png {

// `rgb` holds the rows from the top, R, G, B a pixel, unpadded. Empty, with the
// reason in `why`, when libpng refuses.
std::vector<uint8_t> encodeRgb(int width, int height, std::span<const uint8_t> rgb, std::string* why);

}  // namespace qm5::png
