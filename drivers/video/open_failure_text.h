// The text a video driver gives with an open its source failed, for
// mciGetErrorString and so for the box a program shows: what the source is
// called and why it failed, short enough to be read whole.
#pragma once

#include <string>

namespace drivers::video {

// At most this many bytes, the 255 characters an MCI error text holds.
inline constexpr size_t kOpenFailureTextMost = 255;

// `why` as the sources give it, "NAME: REASON" with NAME the quoted name of
// `source` or of its file, as "Cannot open NAME: REASON". A long name is
// shortened in its middle, keeping its start and its file's name, and a long
// reason at its end, each between whole characters and escapes.
std::string openFailureText(const std::string& source, const std::string& why);

}  // namespace drivers::video
