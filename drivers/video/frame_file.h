// Saving a frame as a 24-bit Windows bitmap file, whole or not at all.
#pragma once

#include <span>
#include <string>

#include "win16/windows.h"

namespace drivers::video {

// The bitmap drivers' result codes, 32-bit negative numbers as MCI hands them on.
inline constexpr DWORD kDibNoMemory = DWORD(-31048);
inline constexpr DWORD kDibBadParameters = DWORD(-31024);
inline constexpr DWORD kDibCannotWrite = DWORD(-31020);

// Writes `rows` (bottom-up B, G, R rows padded to 4 bytes) with a 14-byte file
// header and a 40-byte info header. The bytes go to a new file beside `path`
// and only then take the place of `path`: a failed save leaves no file behind
// and never a part of one, and a symbolic link at `path` is replaced, not
// followed. Nothing waits for the disk: the file is a hand-over to a reader
// that deletes it. 0, or one of the codes above.
DWORD saveFrame(const std::string& path, int width, int height, std::span<const uint8_t> rows);

}  // namespace drivers::video
