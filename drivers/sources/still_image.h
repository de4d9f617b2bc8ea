// A still picture as a video source: every frame shows the same image at its own
// size, so that an acquisition can be compared with a known file pixel for pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "sources/frame_source.h"

namespace drivers::sources {

// True when a file's first bytes (8 or more, or the whole file) are a BMP's or a PNG's.
bool looksLikeStillImage(std::span<const uint8_t> head);

// A regular file no larger than kLargestStillBytes, refused before it is read
// otherwise: a 24-bit BMP (12- or 40-byte header, bottom-up or top-down, uncompressed) or
// a PNG (any kind libpng reads, as RGB; transparency over black), told apart by
// their first bytes. Null, with the reason in `why`, for anything else.
std::unique_ptr<FrameSource> loadStillImage(const std::string& path, int framesPerSecond, std::string* why);

}  // namespace drivers::sources
