// One video stream of a file, a network stream or a capture device: demuxed and
// decoded by FFmpeg's libraries, converted to 24-bit DIB rows by libswscale.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sources/frame_conversion.h"
#include "sources/video_source.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace drivers::sources {

class OpenPolicy;

struct FrameDeleter {
    void operator()(AVFrame* frame) const;
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
FramePtr allocateFrame();

class VideoDecoder {
public:
    enum class Step { Frame, End, Failed, Stopped };

    // Opens the source and decodes its first frame into `first` by `deadline`,
    // giving up where FFmpeg asks once `abandoned` is raised. Null with the
    // reason (FFmpeg's where it has one). Neither is looked at once it returns.
    // A camera's controls are set before it streams; those that did not take
    // as asked are told in `notes`.
    static std::unique_ptr<VideoDecoder> open(const VideoRequest& request, std::chrono::steady_clock::time_point deadline,
                                              const std::atomic<bool>& abandoned, AVFrame* first, std::string* why,
                                              std::vector<std::string>* notes);
    VideoDecoder() = default;
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // The size of the rows convert() writes: the picture as it is shown,
    // turned as the stream's display matrix says.
    int width() const { return width_; }
    int height() const { return height_; }
    // A stream or a device: frames come at their sender's pace and do not end.
    bool live() const { return live_; }
    // The nominal time from one frame to the next.
    double frameMs() const { return frameMs_; }
    // What the source delivers, as its demuxer found it: a camera's answer to what it was asked.
    const VideoMode& mode() const { return mode_; }

    Step decode(AVFrame* into);
    // Milliseconds from the stream's first frame to `frame`.
    double timeOf(const AVFrame* frame) const;
    double durationOf(const AVFrame* frame) const;
    // Back to the start of a file; false where it cannot seek.
    bool rewind();
    // `frame` as bottom-up B, G, R rows of width() x height(), padded to 4 bytes;
    // false, the rows black, for a picture that cannot be converted.
    bool convert(const AVFrame* frame, std::span<uint8_t> rows);
    // A conversion of the frames into a window's preview of width x height,
    // the picture placed as convert() places it.
    std::unique_ptr<FrameConversion> previewConversion(int width, int height) const;

    // From any thread: a read or an open in progress gives up, decode() answers Stopped.
    void stop() { stopped_ = true; }
    const std::string& error() const { return error_; }

private:
    bool openSource(const VideoRequest& request, std::string* why, std::vector<std::string>* notes);
    // `first` becomes the frame a player shows `ms` into the file, the one
    // after it held back for the next decode().
    bool startAt(double ms, AVFrame* first, std::string* why);
    bool placeOutput(const VideoRequest& request, const AVFrame* first, std::string* why);
    // How the stream's display matrix turns its pictures; none without one.
    PictureTurn streamTurn() const;
    double milliseconds(int64_t units) const;
    // After a seek the packet from before it is not sent.
    void dropWaitingPacket();
    static int interrupted(void* self);
    static int frameBuffer(AVCodecContext* codec, AVFrame* frame, int flags);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    int width_ = 0, height_ = 0;
    std::unique_ptr<FrameConversion> conversion_;
    bool live_ = false;
    bool camera_ = false;  // a V4L2 device, read without blocking
    VideoMode mode_;
    bool lossyCodec_ = true;
    bool packetWaiting_ = false;  // packet_ holds a packet the decoder has not taken yet
    double frameMs_ = 40;
    int64_t firstPts_ = INT64_MIN, lastPts_ = INT64_MIN;
    FramePtr heldBack_;  // decoded, not yet handed out
    std::atomic<bool> stopped_{false};
    std::atomic<int64_t> deadline_{0};            // steady-clock ns; 0 for none
    const std::atomic<bool>* abandoned_ = nullptr;  // the open's, while it runs
    std::atomic<int64_t> refusedSize_{0};  // width << 32 | height of a frame refused its memory; 0 for none
    std::string error_;
    std::unique_ptr<OpenPolicy> policy_;  // what FFmpeg may open for the source; outlives format_
};

}  // namespace drivers::sources
