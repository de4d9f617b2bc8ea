// What the test camera shows: its frame's number as sixteen blocks across the
// top eighth of the picture (the most significant bit leftmost, a bright block
// for a 1, black for a 0), and below them a grey field whose level follows
// the brightness and gain controls. A dark frame, as a camera sends while its
// exposure settles, keeps the blocks readable but dim: any block brighter
// than luma 40 is a 1 in every frame, dark or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace test_camera {

struct Look {
    uint32_t number = 0;
    int fieldLuma = 128;  // 16 to 235
    bool dark = false;
};

// The field's level for the controls' values.
int fieldLumaFor(int brightness, int gain);

// width x height pixels as YUYV (Y0 U Y1 V per two pixels), width even.
void drawYuyv(const Look& look, int width, int height, uint8_t* into);

// Baseline JPEG pictures of one size, by libavcodec's encoder.
class JpegPictures {
public:
    JpegPictures(int width, int height, int framesPerSecond);
    ~JpegPictures();
    JpegPictures(const JpegPictures&) = delete;
    JpegPictures& operator=(const JpegPictures&) = delete;
    bool ready() const { return codec_ != nullptr; }
    // The picture's bytes into `into`; 0 when it does not fit or cannot be made.
    size_t draw(const Look& look, uint8_t* into, size_t room);

private:
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int64_t next_ = 0;
};

}  // namespace test_camera
