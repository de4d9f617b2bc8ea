// What a decoder may cost, from the largest frame the board takes: a video
// made to need far more memory than its bytes (frames that grow after the
// open, thousands of probe packets, a frame thread per core each holding its
// own pictures) is held to what that frame needs.
#pragma once

#include <algorithm>
#include <cstdint>

#include "sources/frame_limits.h"

namespace drivers::sources {

inline constexpr int64_t kLargestFramePixels = int64_t(kLargestFrameSide) * kLargestFrameSide;

// The probe reads at most this many bytes and packets, and this many seconds
// of the stream, to find its streams' parameters.
inline constexpr int64_t kProbeBytes = 8 << 20;
inline constexpr int kProbePackets = 1000;
inline constexpr int64_t kProbeMicroseconds = 5'000'000;

// Frame threads each hold pictures of their own, so the larger the frame the
// fewer: four, as many as one frame's capture gains from (each takes a frame
// in flight, and the capture is the fifth or so), while four hold no more
// than four 8K (7680 x 4320) pictures; the largest frames the board takes
// get one, as a decoder on a single thread needs.
inline constexpr int64_t kThreadPicturesPixels = int64_t(4) * 7680 * 4320;

constexpr int decoderThreadsFor(int width, int height) {
    int64_t pixels = std::max<int64_t>(int64_t(width) * height, 1);
    return int(std::clamp<int64_t>(kThreadPicturesPixels / pixels, 1, 4));
}

}  // namespace drivers::sources
