// The animated test pattern: colour bars, a square that moves one step a frame
// and the frame number in digits, so that any two frames differ and a saved
// frame tells which one it was.
#pragma once

#include <memory>

#include "sources/frame_source.h"

namespace drivers::sources {

// The eight bars from the left, as RGB.
inline constexpr uint32_t kBarColours[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                            0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

// Width and height at least 16.
std::unique_ptr<FrameSource> makeTestPattern(int width, int height, int framesPerSecond);

}  // namespace drivers::sources
