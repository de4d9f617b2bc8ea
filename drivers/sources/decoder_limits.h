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

// Decoded at its own pace (a playing window, a stream, a camera), every frame
// is decoded in its time and the threads gain nothing while one keeps up,
// whereas each adds a frame's delay and they cost CPU of their own: four took a
// third more than one for the same 1080p frames. One thread decodes some 450
// million pixels a second of H.264 on an ordinary core: a thread is given for
// every 150 million of the stream's rate, within the count by size. A rate the
// stream does not tell, or a wild one, counts as 30 or as at most 240 a second.
inline constexpr int64_t kPixelsPerSecondPerThread = 150'000'000;

constexpr int playbackThreadsFor(int width, int height, double framesPerSecond) {
    const double rate = framesPerSecond > 0 ? std::min(framesPerSecond, 240.0) : 30.0;
    const auto pixelsPerSecond = int64_t(double(std::max<int64_t>(int64_t(width) * height, 1)) * rate);
    const auto wanted = (pixelsPerSecond + kPixelsPerSecondPerThread - 1) / kPixelsPerSecondPerThread;
    return std::min(int(std::clamp<int64_t>(wanted, 1, 4)), decoderThreadsFor(width, height));
}

}  // namespace drivers::sources
