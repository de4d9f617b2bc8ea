/*
 * Wraps another source and sleeps before each render, passing its size and rate through. Because
 * deliver is inherited, a tick reaches this render and pays the delay too; picture and
 * changeBetween keep the base answers, so no change area narrows the repaint.
 */
#include "sources/slowed_source.h"

#include <thread>

namespace drivers::sources {
namespace {

class SlowedSource final : public FrameSource {
public:
    SlowedSource(std::unique_ptr<FrameSource> source, std::chrono::milliseconds delay)
        : source_(std::move(source)), delay_(delay) {}

    int width() const override { return source_->width(); }
    int height() const override { return source_->height(); }
    int framesPerSecond() const override { return source_->framesPerSecond(); }

    void render(uint32_t frame, std::span<uint8_t> rows) const override {
        // The delay adds to the wrapped source's own rendering time.
        std::this_thread::sleep_for(delay_);
        source_->render(frame, rows);
    }

private:
    std::unique_ptr<FrameSource> source_;
    std::chrono::milliseconds delay_;
};

}  // namespace

std::unique_ptr<FrameSource> slowedDown(std::unique_ptr<FrameSource> source, std::chrono::milliseconds delay) {
    return std::make_unique<SlowedSource>(std::move(source), delay);
}

}  // namespace drivers::sources
