#include "sources/video_plugin.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "sources/video_decoder.h"
#include "win16/display.h"

namespace drivers::sources {
namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

// A file decoded on the caller's thread, frame by frame as the ticks ask.
// Invariant: shown_ is the latest frame whose time is at most the last tick's;
// ahead_, when held, is the one after it.
class FileFrames final : public FrameSource {
public:
    FileFrames(std::unique_ptr<VideoDecoder> decoder, FramePtr first, int fps, const VideoRequest& request)
        : decoder_(std::move(decoder)), shown_(std::move(first)), ahead_(allocateFrame()), fps_(fps),
          skip_(request.skip), loop_(request.loop), source_(request.source) {
        passEnd_ = decoder_->durationOf(shown_.get());
    }
    int width() const override { return decoder_->width(); }
    int height() const override { return decoder_->height(); }
    int framesPerSecond() const override { return fps_; }
    void render(uint32_t tick, std::span<uint8_t> rows) const override {
        std::memset(rows.data(), 0, rows.size());
        if (shownCount_ > uint64_t(skip_)) decoder_->convert(shown_.get(), rows);
    }

    Delivery deliver(uint32_t tick, std::span<uint8_t> rows) override {
        double ms = tick * 1000.0 / fps_;
        advanceTo(ms);
        if (shownCount_ <= uint64_t(skip_)) return Delivery::NoFrameYet;
        // Only the frame shown is converted: those passed over on the way cost their decoding alone.
        if (convertedCount_ != shownCount_) {
            decoder_->convert(shown_.get(), rows);
            convertedCount_ = shownCount_;
        }
        // The last frame ends when its own time is up, not when the decoder finds the end.
        return ended_ && ms >= passEnd_ ? Delivery::NoSignal : Delivery::Frame;
    }
    std::string failure() const override { return failure_; }

private:
    void advanceTo(double ms) {
        while (!ended_) {
            if (!aheadHeld_ && !decodeAhead(ms)) return;
            if (aheadTime_ > ms) return;
            std::swap(shown_, ahead_);
            aheadHeld_ = false;
            ++shownCount_;
            passEnd_ = std::max(passEnd_, aheadTime_ + decoder_->durationOf(shown_.get()));
        }
    }

    bool decodeAhead(double ms) {
        for (int emptyPasses = 0; emptyPasses < 2;) {
            VideoDecoder::Step step = decoder_->decode(ahead_.get());
            if (step == VideoDecoder::Step::Frame) {
                aheadTime_ = passStart_ + decoder_->timeOf(ahead_.get());
                aheadHeld_ = true;
                framesInPass_ = true;
                return true;
            }
            if (step == VideoDecoder::Step::Failed) failure_ = source_ + ": " + decoder_->error();
            if (step != VideoDecoder::Step::End || !loop_ || !decoder_->rewind()) break;
            if (!framesInPass_) ++emptyPasses;
            // Whole passes the clock has already left behind are not decoded.
            double span = passEnd_ - passStart_;
            passStart_ = passEnd_;
            if (span > 0 && ms - passStart_ > span) passStart_ += std::floor((ms - passStart_) / span) * span;
            passEnd_ = passStart_;
            framesInPass_ = false;
        }
        ended_ = true;
        return false;
    }

    std::unique_ptr<VideoDecoder> decoder_;
    FramePtr shown_, ahead_;
    int fps_, skip_;
    bool loop_;
    bool aheadHeld_ = false, ended_ = false, framesInPass_ = true;
    double aheadTime_ = 0, passStart_ = 0, passEnd_ = 0;
    uint64_t shownCount_ = 1, convertedCount_ = 0;
    std::string source_, failure_;
};

// Frames decoded on a thread of its own at the source's pace, the newest one
// handed over under the lock. Invariant: newest_ holds frame published_ once
// published_ > 0; the thread owns back_ and the decoder.
class LiveFrames final : public FrameSource {
public:
    LiveFrames(std::unique_ptr<VideoDecoder> decoder, FramePtr first, int fps, const VideoRequest& request)
        : decoder_(std::move(decoder)), fps_(fps), skip_(request.skip), loop_(request.loop && !decoder_->live()),
          stallMs_(std::max(1000.0, 3 * decoder_->frameMs())),
          source_(request.source), newest_(rowStride(decoder_->width()) * size_t(decoder_->height())),
          back_(newest_.size()) {
        // The frame the open waited for is there at once, for a save straight after the open.
        decoder_->convert(first.get(), newest_);
        published_ = 1;
        thread_ = std::thread([this, frame = std::move(first)]() mutable { run(std::move(frame)); });
    }
    ~LiveFrames() override {
        decoder_->stop();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    int width() const override { return decoder_->width(); }
    int height() const override { return decoder_->height(); }
    int framesPerSecond() const override { return fps_; }
    void render(uint32_t, std::span<uint8_t> rows) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::memcpy(rows.data(), newest_.data(), std::min(rows.size(), newest_.size()));
    }

    Delivery deliver(uint32_t, std::span<uint8_t> rows) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (published_ <= uint64_t(skip_)) return Delivery::NoFrameYet;
        if (delivered_ != published_) {
            std::memcpy(rows.data(), newest_.data(), std::min(rows.size(), newest_.size()));
            delivered_ = published_;
        }
        bool stalled = Millis(Clock::now() - arrived_).count() > stallMs_;
        return lost_ || stalled ? Delivery::NoSignal : Delivery::Frame;
    }
    std::string failure() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }

private:
    void run(FramePtr frame) {
        Clock::time_point start = Clock::now();
        double passStart = 0, passEnd = 0;
        for (bool first = true;; first = false) {
            if (!first) {
                VideoDecoder::Step step = decoder_->decode(frame.get());
                if (step == VideoDecoder::Step::Stopped) return;
                if (step == VideoDecoder::Step::End && loop_ && passEnd > passStart && decoder_->rewind()) {
                    passStart = passEnd;
                    continue;
                }
                if (step != VideoDecoder::Step::Frame) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    lost_ = true;
                    if (step == VideoDecoder::Step::Failed) failure_ = source_ + ": " + decoder_->error();
                    return;
                }
            }
            double at = passStart + decoder_->timeOf(frame.get());
            passEnd = std::max(passEnd, at + decoder_->durationOf(frame.get()));
            if (first) continue;
            if (!waitFor(at, start)) return;
            try {
                decoder_->convert(frame.get(), back_);
            } catch (const std::bad_alloc&) {
                std::lock_guard<std::mutex> lock(mutex_);
                lost_ = true;
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            newest_.swap(back_);
            ++published_;
            arrived_ = Clock::now();
        }
    }

    // Waits for a frame's time; a source that runs late or jumps ahead has its
    // clock set anew rather than being caught up or waited for. False on stop.
    bool waitFor(double at, Clock::time_point& start) {
        auto due = start + std::chrono::duration_cast<Clock::duration>(Millis(at));
        Clock::time_point now = Clock::now();
        if (now - due > std::chrono::milliseconds(500) || due - now > std::chrono::seconds(1)) {
            start = now - std::chrono::duration_cast<Clock::duration>(Millis(at));
            due = now;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_until(lock, due, [this] { return stopping_; });
        return !stopping_;
    }

    std::unique_ptr<VideoDecoder> decoder_;
    int fps_, skip_;
    bool loop_;
    double stallMs_;
    std::string source_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<uint8_t> newest_, back_;
    uint64_t published_ = 0, delivered_ = 0;
    Clock::time_point arrived_ = Clock::now();
    bool lost_ = false, stopping_ = false;
    std::string failure_;
    std::thread thread_;
};

}  // namespace

}  // namespace drivers::sources

void qm5OpenVideoSource(const drivers::sources::VideoRequest& request, int framesPerSecond,
                        bool (*interruptRequested)(), std::unique_ptr<drivers::sources::FrameSource>& opened,
                        std::string& why) {
    using namespace drivers::sources;
    opened.reset();
    setDecoderInterruptCheck(interruptRequested);
    try {
        FramePtr first = allocateFrame();
        std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(request, first.get(), &why);
        if (!decoder) return;
        if (decoder->live() || win16::display::windowOpen())
            opened = std::make_unique<LiveFrames>(std::move(decoder), std::move(first), framesPerSecond, request);
        else
            opened = std::make_unique<FileFrames>(std::move(decoder), std::move(first), framesPerSecond, request);
    } catch (const std::bad_alloc&) {
        why = request.source + ": not enough memory for its frames";
    } catch (const std::system_error& error) {
        why = request.source + ": " + error.what();
    }
}
