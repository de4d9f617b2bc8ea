// Scalers made not to gather: the process's CPU flags as they were
// afterwards, and the same pixels as libswscale's own choice.
#include "sources/gathering_scalers.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using drivers::sources::makeWithoutGathers;

struct FreeFrame {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FreeFrame>;

Frame yuvFrame(int width, int height) {
    Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 64), 0);
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? (height + 1) / 2 : height); ++y)
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(x * 7 + y * 3 + plane * 50);
    return frame;
}

// The shrunk planes of `frame` at half size by `context`.
std::vector<uint8_t> shrunk(SwsContext* context, const AVFrame* frame) {
    Frame half(av_frame_alloc());
    half->format = AV_PIX_FMT_YUV420P;
    half->width = frame->width / 2;
    half->height = frame->height / 2;
    EXPECT_EQ(av_frame_get_buffer(half.get(), 64), 0);
    EXPECT_EQ(sws_scale(context, frame->data, frame->linesize, 0, frame->height, half->data, half->linesize),
              half->height);
    std::vector<uint8_t> planes;
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? (half->height + 1) / 2 : half->height); ++y)
            planes.insert(planes.end(), half->data[plane] + y * half->linesize[plane],
                          half->data[plane] + y * half->linesize[plane] + (plane ? (half->width + 1) / 2 : half->width));
    return planes;
}

// The flags are the process's own again, and a preview shrinks to the same
// pixels as with the flags libavutil found, at odd sizes as at a video's.
TEST(GatheringScalers, NeitherTheFlagsNorThePixelsChange) {
    const int flags = av_get_cpu_flags();
    for (int width : {1920, 2, 18, 34, 40, 426, 1366}) {
        for (int height : {1080, 2, 6, 240}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            Frame frame = yuvFrame(width, height);
            auto make = [&] {
                return sws_getContext(width, height, AV_PIX_FMT_YUV420P, width / 2, height / 2, AV_PIX_FMT_YUV420P,
                                      SWS_AREA, nullptr, nullptr, nullptr);
            };
            SwsContext* chosen = makeWithoutGathers(make);
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(av_get_cpu_flags(), flags);
            SwsContext* own = make();
            EXPECT_TRUE(shrunk(chosen, frame.get()) == shrunk(own, frame.get()));
            sws_freeContext(chosen);
            sws_freeContext(own);
        }
    }
    EXPECT_EQ(makeWithoutGathers([] { return static_cast<SwsContext*>(nullptr); }), nullptr);
}

}  // namespace
