// The largest frame the board takes, from a still or a video alike: what the
// 16-bit windows and DIB calls can address. A still's file may be no larger than
// such a frame can need, so a source is refused before it is read, not after.
#pragma once

#include <cstdint>

#include "sources/frame_source.h"

namespace drivers::sources {

// A fuzzing build takes smaller frames, so that each input decodes in moments.
#ifndef QM5_LARGEST_FRAME_SIDE
#define QM5_LARGEST_FRAME_SIDE 8192
#endif
inline constexpr int kLargestFrameSide = QM5_LARGEST_FRAME_SIDE;

// The largest 24-bit bitmap file of the largest frame, with room for the
// longest headers, a colour table and a PNG's metadata.
inline constexpr uint64_t kLargestStillBytes =
    uint64_t(rowStride(kLargestFrameSide)) * kLargestFrameSide + 64 * 1024;

}  // namespace drivers::sources
