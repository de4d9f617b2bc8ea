/*
 * Passes one unwritten frame from a closing device to the next one to open, through a single
 * mutex-guarded slot. Only the owning pointer moves under the lock; blocks are allocated and freed
 * outside it.
 */
#include "video/frame_bytes.h"

#include <mutex>

namespace drivers::video {

namespace {

struct KeptFrame {
    std::mutex lock;
    std::unique_ptr<FrameBytes> frame;
};

// Constant-initialised, so that it outlives every device that may still close
// while the program ends.
constinit KeptFrame theKept;

KeptFrame& kept() { return theKept; }

}  // namespace

std::unique_ptr<FrameBytes> frameOfSize(size_t size) {
    std::unique_ptr<FrameBytes> frame;
    {
        std::lock_guard guard(kept().lock);
        frame = std::move(kept().frame);
    }
    if (frame && frame->size() == size) return frame;
    // Frees a frame of the wrong size first, so that two blocks are not held at once.
    frame.reset();
    return std::make_unique<FrameBytes>(size);
}

void keepUnwrittenFrame(std::unique_ptr<FrameBytes> frame) {
    if (!frame || frame->written()) return;
    // Declared before the guard and so destroyed after it: the displaced frame is freed once the
    // lock is released.
    std::unique_ptr<FrameBytes> dropped;
    std::lock_guard guard(kept().lock);
    dropped = std::exchange(kept().frame, std::move(frame));
}

void readyFrameOfSize(size_t size) {
    {
        std::lock_guard guard(kept().lock);
        if (kept().frame && kept().frame->size() == size) return;
    }
    auto frame = std::make_unique<FrameBytes>(size);
    frame->prefault();
    keepUnwrittenFrame(std::move(frame));
}

}  // namespace drivers::video
