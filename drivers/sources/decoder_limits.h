// What a decoder may cost, from the largest frame the board takes: a video
// made to need far more memory than its bytes (frames that grow after the
// open, thousands of probe packets, a frame thread per core each holding its
// own pictures) is held to what that frame needs.
#pragma once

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
// fewer: four where a frame is at most about HD, one from about 4K up.
constexpr int decoderThreadsFor(int width, int height) {
    int64_t pixels = int64_t(width) * height;
    if (pixels <= int64_t(1920) * 1088) return 4;
    if (pixels <= int64_t(2560) * 1600) return 2;
    return 1;
}

}  // namespace drivers::sources
