// PNG files: the fast levels deflated in bands of rows on several threads, the
// others written through libpng. (Through libpng alone, a 4K video frame took
// a third longer to grab to PNG, a 1080p one and the pattern's a tenth.)
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qm5::png {

// zlib's level 0 (stored) to 9 (smallest). Up to kLastFastLevel each row is
// filtered by the row above it alone; from there on libpng tries every filter
// on every row, which costs more than the deflating at these levels.
inline constexpr int kDefaultLevel = 4;
inline constexpr int kLastFastLevel = 4;

// libpng's own limit on either side, kept at every level.
inline constexpr int kMostSide = 1000000;

// Where the encoded bytes go, a piece at a time; false stops the encoding.
using Sink = std::function<bool(std::span<const uint8_t>)>;

// `rgb` holds the rows from the top, R, G, B a pixel, unpadded. False when the
// sink refused a piece, or, with the reason in `why`, when the image does not
// fit its size or the encoder refused.
bool writeRgb(int width, int height, std::span<const uint8_t> rgb, int level, const Sink& sink, std::string* why);

// The whole file in memory. Empty, with the reason in `why`, when libpng refuses.
std::vector<uint8_t> encodeRgb(int width, int height, std::span<const uint8_t> rgb, std::string* why,
                               int level = kDefaultLevel);

}  // namespace qm5::png
