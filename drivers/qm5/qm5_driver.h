// The QM5 board's MCI driver, "qm5": a software model of the overlay board.
#pragma once

#include <optional>
#include <utility>

namespace drivers::qm5 {

// Options of its settings section: standard=pal|ntsc (PAL 768 x 576 at 25 frames
// a second by default, NTSC 640 x 480 at 30), and the video source's options
// (source=, size=, loop=, skip=, timeout=; see video/video_device.h).
void registerDriver();

// The frame's width and height when the settings alone tell them: the test
// pattern at the standard's size, with no option besides those two that could
// change the size or make the device answer otherwise. Else nothing, and only
// opening the device tells.
std::optional<std::pair<int, int>> frameSizeFromSettings();

}  // namespace drivers::qm5
