#include "sources/video_plugin.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "sources/kept_sources.h"
#include "sources/left_thread.h"
#include "sources/open_worker.h"
#include "sources/video_decoder.h"
#include "qm5/quoted_name.h"
#include "qm5/zeroed_bytes.h"

namespace drivers::sources {
namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

// How far ahead of where a kept file's clock stands an open's start may lie
// for the file to be decoded on to it; further, a fresh open seeks there.
constexpr double kTakeUpMs = 1000;

// A file decoded on the caller's thread, frame by frame as the ticks ask; its
// clock starts at the request's start. Invariant: shown_ is the latest frame
// whose time (shownMs_) is at most the last tick's (reachedMs_); ahead_, when
// held, is the one after it.
class FileFrames final : public ReusableSource {
public:
    FileFrames(std::unique_ptr<VideoDecoder> decoder, FramePtr first, int fps, const VideoRequest& request)
        : decoder_(std::move(decoder)), shown_(std::move(first)), ahead_(allocateFrame()), fps_(fps),
          skip_(request.skip), loop_(request.loop), startMs_(request.startSeconds * 1000.0), source_(request.source) {
        shownMs_ = decoder_->timeOf(shown_.get());
        passEnd_ = shownMs_ + decoder_->durationOf(shown_.get());
        reachedMs_ = startMs_;
    }
    // Headless still, and where a fresh open at the request's start would show
    // the same: the clock has not passed that start, and decoding on to it is
    // near. The clock then starts there, its skip counted afresh.
    bool reuseFor(const VideoRequest& request) override {
        const double startMs = request.startSeconds * 1000.0;
        if (request.inWindow || !failure_.empty() || shownMs_ > startMs || startMs > reachedMs_ + kTakeUpMs)
            return false;
        advanceTo(startMs);
        startMs_ = reachedMs_ = startMs;
        skip_ = request.skip;
        shownCount_ = 1;
        convertedCount_ = 0;  // the rows are the new device's
        return true;
    }
    int width() const override { return decoder_->width(); }
    int height() const override { return decoder_->height(); }
    int framesPerSecond() const override { return fps_; }
    VideoMode mode() const override { return decoder_->mode(); }
    void render(uint32_t tick, std::span<uint8_t> rows) const override {
        // The conversion writes every row of the frame, black around the
        // picture: only what it leaves is cleared.
        size_t written = 0;
        if (shownCount_ > uint64_t(skip_) || ended_) {
            decoder_->convert(shown_.get(), rows);
            written = std::min(rows.size(), frameBytes());
        }
        std::memset(rows.data() + written, 0, rows.size() - written);
    }

    Delivery deliver(uint32_t tick, std::span<uint8_t> rows) override {
        double ms = startMs_ + tick * 1000.0 / fps_;
        reachedMs_ = std::max(reachedMs_, ms);
        advanceTo(ms);
        // A video that ends before its skip has passed shows its last frame.
        if (shownCount_ <= uint64_t(skip_) && !ended_) return Delivery::NoFrameYet;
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
            shownMs_ = aheadTime_;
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
            if (step == VideoDecoder::Step::Failed) failure_ = qm5::quotedName(source_) + ": " + decoder_->error();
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
    double startMs_, shownMs_ = 0, reachedMs_ = 0;
    bool aheadHeld_ = false, ended_ = false, framesInPass_ = true;
    double aheadTime_ = 0, passStart_ = 0, passEnd_ = 0;
    uint64_t shownCount_ = 1, convertedCount_ = 0;
    std::string source_, failure_;
};

// Frames decoded on a thread of its own at the source's pace, the newest one
// handed over under the lock as it was decoded; whoever shows or saves it
// converts it, so that a frame passed over costs its decoding alone and a
// window's preview costs no full-size frame besides. The thread shares this
// state with the source and owns the decoder's decoding, so the source can
// leave it behind in a call that never returns (a filter graph that has
// stopped yielding frames) and the state lives on until the thread is done.
// Invariant: newest holds frame `published` once published > 0.
struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct LiveState {
    LiveState(std::unique_ptr<VideoDecoder> decoder, bool loop, std::string source)
        : decoder(std::move(decoder)), loop(loop), source(std::move(source)) {}

    void run(FramePtr frame);
    // Waits for a frame's time; a source that runs late or jumps ahead has its
    // clock set anew rather than being caught up or waited for. False on stop.
    bool waitFor(double at, Clock::time_point& start);
    void end(bool lostSignal, std::string why = {}) {
        std::lock_guard<std::mutex> lock(mutex);
        lost = lost || lostSignal;
        if (!why.empty()) failure = std::move(why);
        finished = true;
        wake.notify_all();
    }

    // Its decode() is the thread's, its convert() the source's.
    std::unique_ptr<VideoDecoder> decoder;
    const bool loop;
    const std::string source;
    std::atomic<pid_t> thread{0};
    std::mutex mutex;
    std::condition_variable wake;
    FramePtr newest = allocateFrame();
    uint64_t published = 0;
    Clock::time_point arrived = Clock::now();
    bool lost = false, stopping = false, finished = false;
    std::string failure;  // why the video gave up before its end
};

void LiveState::run(FramePtr frame) {
    thread = currentThreadId();
    Clock::time_point start = Clock::now();
    double passStart = 0, passEnd = 0;
    for (bool first = true;; first = false) {
        if (!first) {
            VideoDecoder::Step step = decoder->decode(frame.get());
            if (step == VideoDecoder::Step::Stopped) return end(false);
            if (step == VideoDecoder::Step::End && loop && passEnd > passStart && decoder->rewind()) {
                passStart = passEnd;
                continue;
            }
            if (step == VideoDecoder::Step::Failed) return end(true, qm5::quotedName(source) + ": " + decoder->error());
            if (step != VideoDecoder::Step::Frame) return end(true);
        }
        double at = passStart + decoder->timeOf(frame.get());
        passEnd = std::max(passEnd, at + decoder->durationOf(frame.get()));
        if (first) continue;
        if (!waitFor(at, start)) return end(false);
        std::lock_guard<std::mutex> lock(mutex);
        av_frame_unref(newest.get());
        av_frame_move_ref(newest.get(), frame.get());
        ++published;
        arrived = Clock::now();
        wake.notify_all();
    }
}

bool LiveState::waitFor(double at, Clock::time_point& start) {
    auto due = start + std::chrono::duration_cast<Clock::duration>(Millis(at));
    Clock::time_point now = Clock::now();
    if (now - due > std::chrono::milliseconds(500) || due - now > std::chrono::seconds(1)) {
        start = now - std::chrono::duration_cast<Clock::duration>(Millis(at));
        due = now;
    }
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait_until(lock, due, [this] { return stopping; });
    return !stopping;
}

// How long closing a live source waits for its thread: enough for a read to
// see the stop (a network read asks every 100 ms), not for a call that never asks.
constexpr auto kThreadEndWait = std::chrono::milliseconds(300);

// Invariant: `published` counts every frame since the source started
// streaming, whichever open of it shows them, so a skip counts from there;
// `taken` is the newest frame an open before this one took, so that a capture
// after another (a --count run, a SANE batch) saves a newer frame than it,
// not the same one again, unless the source has stalled. shown_ is frame
// `delivered_` as decoded; the device's rows hold it unless rowsBehind_.
class LiveFrames final : public ReusableSource {
public:
    LiveFrames(std::unique_ptr<VideoDecoder> decoder, FramePtr first, int fps, const VideoRequest& request)
        : fps_(fps), skip_(request.skip), live_(decoder->live()), startSeconds_(request.startSeconds),
          width_(decoder->width()), height_(decoder->height()),
          stallMs_(std::max(1000.0, 3 * decoder->frameMs())), mode_(decoder->mode()) {
        bool loop = request.loop && !decoder->live();
        state_ = std::make_shared<LiveState>(std::move(decoder), loop, request.source);
        // The frame the open waited for is there at once, for a save straight after the open.
        if (av_frame_ref(state_->newest.get(), first.get()) < 0) throw std::bad_alloc();
        state_->published = 1;
        thread_ = std::thread([state = state_, frame = std::move(first)]() mutable { state->run(std::move(frame)); });
    }
    ~LiveFrames() override {
        state_->decoder->stop();
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        state_->wake.notify_all();
        if (state_->wake.wait_for(lock, kThreadEndWait, [this] { return state_->finished; })) {
            lock.unlock();
            thread_.join();
            return;
        }
        leaveToIdleTime(state_->thread);
        thread_.detach();
    }
    // A file played at its own pace only while a window shows it, and from its
    // own start; headless it follows the clock.
    bool reuseFor(const VideoRequest& request) override {
        if (!live_ && (!request.inWindow || request.startSeconds != startSeconds_)) return false;
        std::lock_guard<std::mutex> lock(state_->mutex);
        skip_ = request.skip;
        taken_ = std::max(taken_, delivered_);
        delivered_ = 0;  // the rows are the new device's
        rowsBehind_ = false;
        previewAsked_ = previewMade_ = Size{};  // the new device asks for its own
        return true;
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int framesPerSecond() const override { return fps_; }
    VideoMode mode() const override { return mode_; }
    void waitForFrame(Clock::time_point until) override {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->wake.wait_until(lock, until, [this] { return passedSkip() || state_->finished; });
    }
    // The rows stay as they were where the frame cannot be had, as at a paint no exception may leave.
    void render(uint32_t, std::span<uint8_t> rows) const override {
        FramePtr frame(av_frame_alloc());
        if (!frame) return;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (av_frame_ref(frame.get(), state_->newest.get()) < 0) return;
        }
        state_->decoder->convert(frame.get(), rows);
    }

    void previewAt(int width, int height) override { previewAsked_ = Size{width, height}; }
    std::span<const uint8_t> preview(int width, int height) const override {
        if (previewMade_.width == 0 || !(previewMade_ == Size{width, height})) return {};
        return preview_;
    }

    Delivery deliver(uint32_t, std::span<uint8_t> rows) override {
        Delivery delivery;
        bool fresh = false;
        {
            LiveState& s = *state_;
            std::lock_guard<std::mutex> lock(s.mutex);
            // A stream that ends before its skip has passed shows its last frame.
            if (!passedSkip() && !s.finished) return Delivery::NoFrameYet;
            if (delivered_ != s.published && av_frame_ref(incoming_.get(), s.newest.get()) == 0) {
                std::swap(shown_, incoming_);
                delivered_ = s.published;
                fresh = true;
            }
            bool stalled = Millis(Clock::now() - s.arrived).count() > stallMs_;
            delivery = s.lost || stalled ? Delivery::NoSignal : Delivery::Frame;
        }
        if (fresh) {
            av_frame_unref(incoming_.get());
            // Converted outside the lock, and only what will be seen: the
            // preview alone while the window shows one.
            previewMade_ = makePreview() ? previewAsked_ : Size{};
            rowsBehind_ = previewMade_.width > 0;
            if (!rowsBehind_) state_->decoder->convert(shown_.get(), rows);
        }
        return delivery;
    }
    void finishRows(std::span<uint8_t> rows) override {
        if (!rowsBehind_) return;
        state_->decoder->convert(shown_.get(), rows);
        rowsBehind_ = false;
    }
    std::string failure() const override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->failure;
    }

private:
    // Under the state's lock.
    bool passedSkip() const {
        const bool stalled = Millis(Clock::now() - state_->arrived).count() > stallMs_;
        return state_->published > std::max(uint64_t(skip_), taken_) || (taken_ > 0 && stalled);
    }

    // shown_ at the size the window asked for, made straight from the decoded
    // picture; false where none is asked or it cannot be made, and the device
    // scales the rows instead.
    bool makePreview() {
        if (previewAsked_.width <= 0 || previewAsked_.height <= 0) return false;
        try {
            if (!previewConversion_ || !(previewConversionSize_ == previewAsked_)) {
                previewConversion_.reset();
                previewConversion_ = state_->decoder->previewConversion(previewAsked_.width, previewAsked_.height);
                previewConversionSize_ = previewAsked_;
                preview_ = qm5::Bytes(previewConversion_->rowsBytes());
            }
            return previewConversion_->convert(shown_.get(), preview_);
        } catch (const std::bad_alloc&) {
            previewConversion_.reset();
            return false;
        }
    }

    int fps_, skip_;
    bool live_;
    double startSeconds_;
    int width_, height_;
    double stallMs_;
    VideoMode mode_;
    std::shared_ptr<LiveState> state_;
    uint64_t delivered_ = 0, taken_ = 0;
    FramePtr shown_ = allocateFrame(), incoming_ = allocateFrame();
    bool rowsBehind_ = false;
    Size previewAsked_, previewMade_;  // previewMade_: the size preview_ holds shown_ at, 0 x 0 for none
    std::unique_ptr<FrameConversion> previewConversion_;
    Size previewConversionSize_;
    qm5::Bytes preview_;
    std::thread thread_;
};

}  // namespace

}  // namespace drivers::sources

void qm5OpenVideoSource(const drivers::sources::VideoRequest& request, int framesPerSecond,
                        drivers::sources::SourceWaiting& waiting,
                        std::unique_ptr<drivers::sources::FrameSource>& opened, std::string& why,
                        std::vector<std::string>& notes) {
    using namespace drivers::sources;
    opened.reset();
    try {
        if ((opened = takeKeptSource(request, framesPerSecond))) return;
        FramePtr first;
        std::unique_ptr<VideoDecoder> decoder = openWithin(request, waiting, first, &why, &notes);
        if (!decoder) return;
        if (decoder->live() || request.inWindow)
            opened = keepAfterUse(
                std::make_unique<LiveFrames>(std::move(decoder), std::move(first), framesPerSecond, request), request,
                framesPerSecond);
        else
            opened = keepAfterUse(
                std::make_unique<FileFrames>(std::move(decoder), std::move(first), framesPerSecond, request), request,
                framesPerSecond);
    } catch (const std::bad_alloc&) {
        why = qm5::quotedName(request.source) + ": not enough memory for its frames";
    } catch (const std::system_error& error) {
        why = qm5::quotedName(request.source) + ": " + error.what();
    }
}

void qm5ReleaseKeptSources() { drivers::sources::releaseUnusedSources(); }

void qm5HoldKeptSources(bool held) { drivers::sources::holdKeptSources(held); }
