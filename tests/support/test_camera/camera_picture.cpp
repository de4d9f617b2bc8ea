/*
 * Draws the test camera's frames as raw YUYV or as JPEG, both from one per-pixel brightness
 * function, so a frame carries the same number strip and grey field in either format. Colour is
 * kept neutral at 128. The JPEG side keeps one encoder, frame and packet for its whole life and
 * reuses them for each picture, so its setup must have succeeded before anything is drawn.
 */
#include "camera_picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>

namespace test_camera {
namespace {

constexpr int kBits = 16;

// Only the low sixteen bits of the number are shown. At width 640 a block is 40 pixels wide, so x
// = 639 falls in column 15, bit 0.
int lumaAt(const Look& look, int x, int y, int width, int height) {
    if (y < std::max(1, height / 8)) {
        const int column = x * kBits / width;
        const bool one = (look.number >> (kBits - 1 - column)) & 1;
        return one ? (look.dark ? 64 : 235) : 16;
    }
    return look.dark ? 16 + (look.fieldLuma - 16) / 8 : look.fieldLuma;
}

}  // namespace

// Brightness 128 with gain 0 gives 16 + 109 = 125; the clamp holds large sums at 235.
int fieldLumaFor(int brightness, int gain) {
    return std::clamp(16 + brightness * 219 / 255 + gain / 4, 16, 235);
}

void drawYuyv(const Look& look, int width, int height, uint8_t* into) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = into + size_t(y) * size_t(width) * 2;
        for (int x = 0; x < width; ++x) {
            row[2 * x] = uint8_t(lumaAt(look, x, y, width, height));
            row[2 * x + 1] = 128;
        }
    }
}

JpegPictures::JpegPictures(int width, int height, int framesPerSecond) {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!encoder) return;
    codec_ = avcodec_alloc_context3(encoder);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!codec_ || !frame_ || !packet_) return;
    codec_->width = width;
    codec_->height = height;
    codec_->pix_fmt = AV_PIX_FMT_YUVJ422P;
    codec_->time_base = AVRational{1, std::max(1, framesPerSecond)};
    codec_->color_range = AVCOL_RANGE_JPEG;
    frame_->format = codec_->pix_fmt;
    frame_->width = width;
    frame_->height = height;
    // Freeing the context also nulls codec_, which makes ready() false and draw() return 0.
    if (avcodec_open2(codec_, encoder, nullptr) < 0 || av_frame_get_buffer(frame_, 0) < 0) avcodec_free_context(&codec_);
}

JpegPictures::~JpegPictures() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
}

size_t JpegPictures::draw(const Look& look, uint8_t* into, size_t room) {
    // The encoder may still hold a reference to the last picture's buffer.
    if (!codec_ || av_frame_make_writable(frame_) < 0) return 0;
    const int width = frame_->width, height = frame_->height;
    for (int y = 0; y < height; ++y) {
        uint8_t* luma = frame_->data[0] + size_t(y) * size_t(frame_->linesize[0]);
        // Full range, as JPEG's own: the limited-range levels spread out.
        for (int x = 0; x < width; ++x)
            luma[x] = uint8_t(std::clamp((lumaAt(look, x, y, width, height) - 16) * 255 / 219, 0, 255));
        // 4:2:2 halves chroma only horizontally, so each luma row has its own chroma row.
        std::memset(frame_->data[1] + size_t(y) * size_t(frame_->linesize[1]), 128, size_t(width + 1) / 2);
        std::memset(frame_->data[2] + size_t(y) * size_t(frame_->linesize[2]), 128, size_t(width + 1) / 2);
    }
    frame_->pts = next_++;
    if (avcodec_send_frame(codec_, frame_) < 0 || avcodec_receive_packet(codec_, packet_) < 0) return 0;
    size_t size = size_t(packet_->size);
    if (size > room) size = 0;
    else std::memcpy(into, packet_->data, size);
    av_packet_unref(packet_);
    return size;
}

}  // namespace test_camera
