#include "sources/decoder_limits.h"

#include <gtest/gtest.h>

namespace {

using drivers::sources::decoderThreadsFor;
using drivers::sources::playbackThreadsFor;

// Four frame threads up to 8K; past it as many as four 8K pictures' worth
// allow, the board's largest frames one.
TEST(DecoderLimits, FrameThreadsByFrameSize) {
    struct Case {
        int width, height, threads;
    } cases[] = {
        {1, 1, 4},           {768, 576, 4},       {1920, 1080, 4}, {3840, 2160, 4}, {7680, 4320, 4},
        {8192, 4320, 3},     {8192, 6000, 2},     {8192, 8192, 1}, {0, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoderThreadsFor(c.width, c.height), c.threads) << c.width << " x " << c.height;
}

// Played at its own pace, one thread up to 150 million pixels a second, one
// more for each further 150 million, never more than the size allows.
TEST(DecoderLimits, PlaybackThreadsByPixelRate) {
    struct Case {
        int width, height;
        double rate;
        int threads;
    } cases[] = {
        {768, 576, 25, 1},      {1920, 1080, 25, 1},   {1920, 1080, 60, 1}, {3840, 2160, 25, 2},
        {3840, 2160, 60, 4},    {7680, 4320, 25, 4},   {8192, 8192, 30, 1}, {1920, 1080, 0, 1},
        {1920, 1080, 90000, 4}, {3840, 2160, -1, 2},   {1, 1, 30, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playbackThreadsFor(c.width, c.height, c.rate), c.threads)
            << c.width << " x " << c.height << " at " << c.rate;
}

}  // namespace
