// The QM5 board's MCI driver, "qm5": a software model of the overlay board.
#pragma once

namespace drivers::qm5 {

// Options of its settings section: standard=pal|ntsc (PAL 768 x 576 at 25 frames
// a second by default, NTSC 640 x 480 at 30), and the video source's options
// (source=, size=, loop=, skip=, timeout=; see video/video_device.h).
void registerDriver();

// Makes room, on another core, for the frame file the board's first save will
// write when its settings show the test pattern, whose size they tell.
void readyFrame();

}  // namespace drivers::qm5
