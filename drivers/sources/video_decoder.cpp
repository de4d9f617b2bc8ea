#include "sources/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "drivers/source_text.h"
#include "camera/control_settings.h"
#include "sources/capture_devices.h"
#include "sources/decoder_limits.h"
#include "sources/frame_limits.h"
#include "sources/frame_source.h"
#include "sources/open_policy.h"
#include "sources/open_worker.h"
#include "qm5/quoted_name.h"

namespace drivers::sources {
namespace {

// Monotonic, so a change of the wall clock can neither shorten nor stretch a deadline.
int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ffmpegReason(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

void registerDevicesOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // No avformat_network_init: its TLS library state is the process's, and
        // we may be a guest in it; FFmpeg's TLS protocols start and end that
        // state per connection themselves.
        // FFmpeg's own chatter would bury the one line an open failure writes.
        av_log_set_level(AV_LOG_QUIET);
    });
}

// Where a source's text leads: a file, a URL or a capture device's FORMAT:NAME.
struct Location {
    std::string url;
    const AVInputFormat* format = nullptr;
    bool live = false;
    bool camera = false;  // a V4L2 device, whose controls are ours to set
};

// How long a read of a camera that has no frame yet waits before it asks
// again: a fraction of any camera's frame time, and of the wait Ctrl-C may cost.
constexpr auto kCameraAskedEvery = std::chrono::milliseconds(2);

// What a V4L2 camera is asked for, as libavdevice's v4l2 input takes it.
void askCamera(const VideoRequest& request, AVDictionary** options) {
    if (!request.captureFormat.empty()) av_dict_set(options, "input_format", request.captureFormat.c_str(), 0);
    if (request.captureWidth > 0 && request.captureHeight > 0)
        av_dict_set(options, "video_size",
                    (std::to_string(request.captureWidth) + "x" + std::to_string(request.captureHeight)).c_str(), 0);
    if (request.captureRate > 0) {
        // As a fraction, which the camera's time per frame is (30000/1001).
        const AVRational rate = av_d2q(request.captureRate, 1001000);
        av_dict_set(options, "framerate", (std::to_string(rate.num) + "/" + std::to_string(rate.den)).c_str(), 0);
    }
}

// Whether a camera's JPEG picture came whole: from its start marker to its end
// marker, and maybe some zero bytes of the buffer after it. A camera's buffer
// cut short holds a JPEG without its end, which the decoder would show with
// its missing part grey rather than refuse.
bool wholeJpeg(const AVPacket* packet) {
    size_t size = size_t(packet->size);
    while (size > 0 && packet->data[size - 1] == 0) --size;
    return size >= 4 && packet->data[0] == 0xFF && packet->data[1] == 0xD8 && packet->data[size - 2] == 0xFF &&
           packet->data[size - 1] == 0xD9;
}

VideoMode modeOf(const AVStream* stream) {
    const AVCodecParameters* p = stream->codecpar;
    VideoMode mode;
    const char* pixels = p->codec_id == AV_CODEC_ID_RAWVIDEO ? av_get_pix_fmt_name(AVPixelFormat(p->format)) : nullptr;
    mode.format = pixels ? pixels : avcodec_get_name(p->codec_id);
    mode.width = p->width;
    mode.height = p->height;
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) mode.framesPerSecond = av_q2d(rate);
    return mode;
}

bool locate(const std::string& text, const SourceText& named, Location* where, std::string* why) {
    switch (named.kind) {
    case SourceTextKind::Pattern: return *why = "the test pattern is not a video", false;
    case SourceTextKind::File:
        // The file protocol by name, so that no part of a path is taken for a protocol.
        where->url = "file:" + named.path;
        return true;
    case SourceTextKind::Url:
        where->url = text;
        where->live = true;
        return true;
    case SourceTextKind::DeviceNode:
        if (!enableCaptureDevices(why)) return false;
        where->format = av_find_input_format("v4l2");
        if (!where->format) return *why = "this FFmpeg has no v4l2 capture", false;
        where->url = named.path;
        where->live = where->camera = true;
        return true;
    case SourceTextKind::CaptureDevice:
        if (!enableCaptureDevices(why)) return false;
        where->format = av_find_input_format(named.format.c_str());
        if (!where->format) return *why = "no capture format \"" + named.format + "\" in this FFmpeg", false;
        where->url = named.name;
        where->live = true;
        where->camera = where->format == av_find_input_format("v4l2");
        return true;
    }
    return *why = "an unknown kind of source", false;
}

// FFmpeg 5.1 (libavutil 57.28) gives a frame's duration only as pkt_duration;
// libavutil 57.30 named it duration, and 59 (FFmpeg 7) dropped the old name.
int64_t frameDuration(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

// Where a stream's display matrix is kept: on the stream up to FFmpeg 6.0, in
// its codec parameters from libavcodec 60.30 (FFmpeg 6.1), which deprecates
// the stream's own.
const uint8_t* displayMatrixOf(const AVStream* stream, size_t* size) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 30, 100)
    const AVPacketSideData* side = av_packet_side_data_get(stream->codecpar->coded_side_data,
                                                           stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    if (!side) return nullptr;
    *size = side->size;
    return side->data;
#else
    return av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, size);
#endif
}

std::string sizeRefusal(int width, int height) {
    return "frame size " + std::to_string(width) + " x " + std::to_string(height) +
           " is out of range (1 to " + std::to_string(kLargestFrameSide) + ")";
}

}  // namespace

void FrameDeleter::operator()(AVFrame* frame) const { av_frame_free(&frame); }

// Throws instead of returning null, so callers can use the frame untested.
FramePtr allocateFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

int VideoDecoder::interrupted(void* self) {
    auto* decoder = static_cast<VideoDecoder*>(self);
    if (decoder->stopped_ || (decoder->abandoned_ && decoder->abandoned_->load())) return 1;
    int64_t deadline = decoder->deadline_;
    return deadline != 0 && steadyNs() > deadline;
}

int VideoDecoder::frameBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    // The board's limit before the memory is taken, for every frame of the
    // stream: its first, and any whose size changes on the way.
    if (codec->width > kLargestFrameSide || codec->height > kLargestFrameSide) {
        auto* decoder = static_cast<VideoDecoder*>(codec->opaque);
        decoder->refusedSize_ = int64_t(codec->width) << 32 | uint32_t(codec->height);
        return AVERROR(ERANGE);
    }
    return avcodec_default_get_buffer2(codec, frame, flags);
}

std::unique_ptr<VideoDecoder> VideoDecoder::open(const VideoRequest& request,
                                                 std::chrono::steady_clock::time_point deadline,
                                                 const std::atomic<bool>& abandoned, AVFrame* first, std::string* why,
                                                 std::vector<std::string>* notes) {
    registerDevicesOnce();
    auto decoder = std::make_unique<VideoDecoder>();
    decoder->deadline_ =
        std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
    decoder->abandoned_ = &abandoned;
    auto late = [&] { return steadyNs() > decoder->deadline_; };
    std::string reason;
    bool opened = decoder->openSource(request, &reason, notes);
    if (opened) {
        Step step = decoder->decode(first);
        if (step != Step::Frame) {
            opened = false;
            reason = step == Step::End ? "no frame in the video" : decoder->error_;
        }
    }
    if (opened && request.startSeconds > 0 && !decoder->live_)
        opened = decoder->startAt(request.startSeconds * 1000.0, first, &reason);
    if (opened) opened = decoder->placeOutput(request, first, &reason);
    if (!opened) {
        if (abandoned) reason = kGivenUp;
        else if (late()) reason = lateReason(request);
        *why = qm5::quotedName(request.source) + ": " + reason;
        return nullptr;
    }
    decoder->deadline_ = 0;
    decoder->abandoned_ = nullptr;
    return decoder;
}

bool VideoDecoder::openSource(const VideoRequest& request, std::string* why, std::vector<std::string>* notes) {
    const SourceText named = classifySourceToOpen(request.source, request.trust.namedBy);
    Location where;
    if (!locate(request.source, named, &where, why)) return false;
    live_ = where.live;
    // Before libavdevice starts the stream: a camera takes some controls only
    // while it does not stream, and its first frames are then already as asked.
    if (where.camera) {
        std::vector<std::string> told = cameras::applyControlSettings(where.url, request.controls);
        notes->insert(notes->end(), told.begin(), told.end());
    } else if (!request.controls.empty()) {
        notes->push_back(qm5::quotedName(request.source) + ": " + std::string(cameras::kControlKeyPrefix) +
                         request.controls.front().name + " and any other control apply to a V4L2 camera only");
    }
    camera_ = where.camera;
    format_ = avformat_alloc_context();
    if (!format_) return *why = "not enough memory", false;
    // A camera that sends nothing would hold a blocking read for ever, deaf to
    // the deadline and to the host giving up: it is read without blocking, and
    // asked again while the interrupt check lets it wait (decode()).
    if (camera_) format_->flags |= AVFMT_FLAG_NONBLOCK;
    format_->probesize = kProbeBytes;
    format_->max_probe_packets = kProbePackets;
    format_->max_analyze_duration = kProbeMicroseconds;
    format_->interrupt_callback = {interrupted, this};
    policy_ = std::make_unique<OpenPolicy>(request.trust, named, where.url);
    AVDictionary* options = nullptr;
    policy_->applyTo(format_, &options);
    if (camera_) askCamera(request, &options);
    int opened = avformat_open_input(&format_, where.url.c_str(), where.format, &options);
    av_dict_free(&options);
    if (opened < 0) {
        // avformat_open_input frees the context it fails with.
        format_ = nullptr;
        if (!policy_->refusal().empty()) return *why = policy_->refusal(), false;
        *why = ffmpegReason(opened);
        if (opened == AVERROR(EINVAL) && policy_->formatsNarrowed())
            *why += " (also FFmpeg's answer to a protocol or a format not opened for a SANE client: a redirect "
                    "to another scheme, a playlist, a concat list)";
        return false;
    }
    // The probe decodes some frames of each stream with decoders of its own,
    // which the board's limit binds as much as the one that follows. A camera
    // has told its stream's codec, size and rate in its header, and the probe
    // would only spin on its non-blocking reads until frames come.
    if (!camera_) {
        std::vector<AVDictionary*> probeOptions(format_->nb_streams, nullptr);
        for (AVDictionary*& streamOptions : probeOptions)
            av_dict_set_int(&streamOptions, "max_pixels", kLargestFramePixels, 0);
        int probed = avformat_find_stream_info(format_, probeOptions.empty() ? nullptr : probeOptions.data());
        for (AVDictionary*& streamOptions : probeOptions) av_dict_free(&streamOptions);
        if (probed < 0) return *why = ffmpegReason(probed), false;
    }
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND) return *why = "no video stream in it", false;
    if (stream_ < 0 || !codec) {
        const char* name = avcodec_get_name(format_->streams[std::max(stream_, 0)]->codecpar->codec_id);
        return *why = std::string("no decoder for its video (") + name + ")", false;
    }
    AVStream* stream = format_->streams[stream_];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width > kLargestFrameSide || parameters->height > kLargestFrameSide)
        return *why = sizeRefusal(parameters->width, parameters->height), false;
    codec_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    if (!codec_ || !packet_) return *why = "not enough memory", false;
    if (int error = avcodec_parameters_to_context(codec_, parameters); error < 0) return *why = ffmpegReason(error), false;
    codec_->max_pixels = kLargestFramePixels;
    mode_ = modeOf(stream);
    // A single grab wants its frame soon; frames decoded at their own pace want the least CPU each.
    const bool ownPace = request.inWindow || live_;
    codec_->thread_count = ownPace ? playbackThreadsFor(parameters->width, parameters->height, mode_.framesPerSecond)
                                   : decoderThreadsFor(parameters->width, parameters->height);
    codec_->opaque = this;
    codec_->get_buffer2 = frameBuffer;
    codec_->pkt_timebase = stream->time_base;
    if (int error = avcodec_open2(codec_, codec, nullptr); error < 0) return *why = ffmpegReason(error), false;
    const AVCodecDescriptor* described = avcodec_descriptor_get(parameters->codec_id);
    lossyCodec_ = described && (described->props & AV_CODEC_PROP_LOSSY);
    if (mode_.framesPerSecond > 0) frameMs_ = std::clamp(1000.0 / mode_.framesPerSecond, 1.0, 10000.0);
    return true;
}

bool VideoDecoder::placeOutput(const VideoRequest& request, const AVFrame* first, std::string* why) {
    if (first->width < 1 || first->height < 1 || first->width > kLargestFrameSide || first->height > kLargestFrameSide)
        return *why = sizeRefusal(first->width, first->height), false;
    FramePlacement place;
    place.turn = streamTurn();
    // The picture as it is shown: a sideways phone video upright.
    const int shownWidth = place.turn.transpose ? first->height : first->width;
    const int shownHeight = place.turn.transpose ? first->width : first->height;
    if (!request.standardSize) {
        width_ = place.width = place.pictureWidth = shownWidth;
        height_ = place.height = place.pictureHeight = shownHeight;
    } else {
        width_ = place.width = request.boardWidth;
        height_ = place.height = request.boardHeight;
        AVRational pixel = av_guess_sample_aspect_ratio(format_, format_->streams[stream_], const_cast<AVFrame*>(first));
        double pixelAspect = pixel.num > 0 && pixel.den > 0 ? av_q2d(pixel) : 1.0;
        double storedAspect = first->width * pixelAspect / first->height;
        double aspect = place.turn.transpose ? 1 / storedAspect : storedAspect;
        if (aspect > double(width_) / height_) {
            place.pictureWidth = width_;
            place.pictureHeight = std::clamp(int(std::lround(width_ / aspect)), 1, height_);
        } else {
            place.pictureHeight = height_;
            place.pictureWidth = std::clamp(int(std::lround(height_ * aspect)), 1, width_);
        }
        place.x = (width_ - place.pictureWidth) / 2;
        place.y = (height_ - place.pictureHeight) / 2;
    }
    conversion_ = std::make_unique<FrameConversion>(place, lossyCodec_);
    return true;
}

PictureTurn VideoDecoder::streamTurn() const {
    size_t size = 0;
    const uint8_t* matrix = displayMatrixOf(format_->streams[stream_], &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return {};
    int32_t numbers[9];
    std::memcpy(numbers, matrix, sizeof numbers);
    return turnOfDisplayMatrix(numbers);
}

VideoDecoder::~VideoDecoder() {
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

VideoDecoder::Step VideoDecoder::decode(AVFrame* into) {
    if (heldBack_) {
        av_frame_unref(into);
        av_frame_move_ref(into, heldBack_.get());
        heldBack_.reset();
        return Step::Frame;
    }
    for (;;) {
        int received = avcodec_receive_frame(codec_, into);
        if (int64_t refused = refusedSize_; refused != 0) {
            av_frame_unref(into);
            error_ = sizeRefusal(int(refused >> 32), int(uint32_t(refused)));
            return Step::Failed;
        }
        if (received == 0 && (into->width < 1 || into->height < 1 || into->width > kLargestFrameSide ||
                              into->height > kLargestFrameSide)) {
            error_ = sizeRefusal(into->width, into->height);
            av_frame_unref(into);
            return Step::Failed;
        }
        if (received == 0) {
            int64_t pts = into->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = lastPts_ == INT64_MIN ? 0 : lastPts_ + std::max<int64_t>(1, frameDuration(into));
            into->pts = lastPts_ = pts;
            if (firstPts_ == INT64_MIN) firstPts_ = pts;
            return Step::Frame;
        }
        if (received == AVERROR_EOF) return Step::End;
        // A damaged frame (INVALIDDATA) costs that frame: the decoder takes the next packet.
        if (received != AVERROR(EAGAIN) && received != AVERROR_INVALIDDATA) {
            error_ = ffmpegReason(received);
            return Step::Failed;
        }
        if (!packetWaiting_) {
            int read = av_read_frame(format_, packet_);
            if (read == AVERROR(EAGAIN) && camera_) {
                if (stopped_) return Step::Stopped;
                if (interrupted(this)) return error_ = kGivenUp, Step::Failed;
                std::this_thread::sleep_for(kCameraAskedEvery);
                continue;
            }
            if (read < 0) {
                if (stopped_) return Step::Stopped;
                if (read == AVERROR_EOF || avio_feof(format_->pb)) {
                    // The end: the decoder gives up the frames it holds, then EOF.
                    // It answers EOF itself when it was told so before.
                    int flushed = avcodec_send_packet(codec_, nullptr);
                    if (flushed < 0 && flushed != AVERROR_EOF) {
                        error_ = ffmpegReason(flushed);
                        return Step::Failed;
                    }
                    continue;
                }
                error_ = ffmpegReason(read);
                return Step::Failed;
            }
            if (packet_->stream_index != stream_ ||
                (camera_ && codec_->codec_id == AV_CODEC_ID_MJPEG && !wholeJpeg(packet_))) {
                av_packet_unref(packet_);
                continue;
            }
        }
        int sent = avcodec_send_packet(codec_, packet_);
        // Full: the packet waits in packet_ until the decoder's frames are taken.
        packetWaiting_ = sent == AVERROR(EAGAIN);
        if (packetWaiting_ && received == AVERROR(EAGAIN)) {
            // Neither a frame out nor a packet in: the decoder would spin us forever.
            error_ = "the decoder neither takes packets nor gives frames";
            return Step::Failed;
        }
        if (packetWaiting_) continue;
        av_packet_unref(packet_);
        if (sent >= 0 || sent == AVERROR_EOF) continue;  // EOF: flushed before; its frames, then EOF, follow
        if (refusedSize_ != 0) continue;                   // the next receive names the refused size
        if (sent == AVERROR(ENOMEM)) {
            error_ = ffmpegReason(sent);
            return Step::Failed;
        }
        // Any other refusal is a damaged packet (a lost datagram, a cut file):
        // skipped on purpose, so that it costs its frame, not the stream.
    }
}

// One division last, so that a time the stream gives in whole milliseconds
// stays whole and a frame due at a tick's time is shown at that tick.
void VideoDecoder::dropWaitingPacket() {
    if (packetWaiting_) av_packet_unref(packet_);
    packetWaiting_ = false;
}

double VideoDecoder::milliseconds(int64_t units) const {
    AVRational base = format_->streams[stream_]->time_base;
    return double(units) * base.num * 1000.0 / base.den;
}

double VideoDecoder::timeOf(const AVFrame* frame) const {
    return milliseconds(frame->pts - firstPts_);
}

double VideoDecoder::durationOf(const AVFrame* frame) const {
    const int64_t duration = frameDuration(frame);
    if (duration <= 0) return frameMs_;
    return milliseconds(duration);
}

bool VideoDecoder::rewind() {
    int64_t start = format_->streams[stream_]->start_time;
    if (av_seek_frame(format_, stream_, start == AV_NOPTS_VALUE ? 0 : start, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec_);
    dropWaitingPacket();
    heldBack_.reset();
    // Times go on from where the pass before ended, which the caller counts.
    lastPts_ = INT64_MIN;
    return true;
}

bool VideoDecoder::startAt(double ms, AVFrame* first, std::string* why) {
    const AVStream* stream = format_->streams[stream_];
    // Times count from the first frame, which `first` holds now.
    int64_t target = firstPts_ + av_rescale_q(int64_t(ms * 1000.0), AVRational{1, 1000000}, stream->time_base);
    // Where the file cannot seek, the frames up to the start are decoded on from here.
    bool haveFirst = true;
    if (av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD) >= 0) {
        avcodec_flush_buffers(codec_);
        dropWaitingPacket();
        lastPts_ = INT64_MIN;
        haveFirst = false;
    }
    FramePtr next = allocateFrame();
    for (;;) {
        Step step = decode(next.get());
        if (step == Step::End && haveFirst) return true;  // the start lies past the end: the last frame shows
        if (step != Step::Frame) return *why = step == Step::End ? "no frame at its start" : error_, false;
        if (haveFirst && timeOf(next.get()) > ms) {
            heldBack_ = std::move(next);
            return true;
        }
        av_frame_unref(first);
        av_frame_move_ref(first, next.get());
        haveFirst = true;
    }
}

bool VideoDecoder::convert(const AVFrame* frame, std::span<uint8_t> rows) {
    return conversion_->convert(frame, rows);
}

std::unique_ptr<FrameConversion> VideoDecoder::previewConversion(int width, int height) const {
    return std::make_unique<FrameConversion>(FrameConversion::scaled(conversion_->placement(), width, height),
                                             lossyCodec_, ConversionUse::Preview);
}

}  // namespace drivers::sources
