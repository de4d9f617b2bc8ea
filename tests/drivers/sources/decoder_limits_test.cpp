#include "sources/decoder_limits.h"

#include <gtest/gtest.h>

namespace {

using drivers::sources::decoderThreadsFor;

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

}  // namespace
