// A still picture as a video source: every frame shows the same image at its own
// size, so that an acquisition can be compared with a known file pixel for pixel.
#pragma once

#include <memory>
#include <string>

#include "sources/frame_source.h"

namespace drivers::sources {

// A 24-bit BMP (12- or 40-byte header, bottom-up or top-down, uncompressed) or
// a PNG (any kind libpng reads, as RGB; transparency over black), told apart by
// their first bytes. Null, with the reason in `why`, for anything else.
std::unique_ptr<FrameSource> loadStillImage(const std::string& path, int framesPerSecond, std::string* why);

}  // namespace drivers::sources
