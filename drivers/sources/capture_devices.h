// libavdevice, and the eighty shared objects behind it (libavfilter, SDL,
// PulseAudio, OpenAL, ...), are loaded only for a capture device: a file or a
// stream, most captures, never maps them, and the loading of the video
// plug-in, the longest part of a small frame's capture, takes a third less.
#pragma once

#include <string>

namespace drivers::sources {

// Loads libavdevice once and registers its capture formats (v4l2, x11grab,
// lavfi, ...) for av_find_input_format; false, with the loader's reason, where
// it cannot be had.
bool enableCaptureDevices(std::string* why);

}  // namespace drivers::sources
