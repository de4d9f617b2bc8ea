// A device's frame: rows of zero bytes until a source writes them. A large
// block's pages stay unmapped until first touched, so a device opened only to
// be asked its size costs no frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "qm5/zeroed_bytes.h"

namespace drivers::video {

class FrameBytes {
public:
    // Throws std::bad_alloc when the block cannot be had.
    explicit FrameBytes(size_t size) : bytes_(static_cast<uint8_t*>(::qm5::allocateZeroed(size))), size_(size) {}
    ~FrameBytes() { ::qm5::freeZeroed(bytes_, size_); }
    FrameBytes(const FrameBytes&) = delete;
    FrameBytes& operator=(const FrameBytes&) = delete;

    // The pages made ready on another core for a writer that comes soon; once.
    void prefault() {
        if (!readying_) ready_ = ::qm5::Prefault({bytes_, size_});
        readying_ = true;
    }

    size_t size() const { return size_; }
    // For a source to write the frame into; until then every byte is zero.
    std::span<uint8_t> writable() {
        written_ = true;
        return {bytes_, size_};
    }
    bool written() const { return written_; }
    operator std::span<const uint8_t>() const { return {bytes_, size_}; }

private:
    uint8_t* bytes_;
    size_t size_;
    bool written_ = false, readying_ = false;
    ::qm5::Prefault ready_;  // declared last, so that it is done before the block goes
};

// The frame of a device closed before anything was written into it, kept,
// its pages still being made ready, for the next device of the same size: the
// module measures the board with one device and shows the video with a second.
// One frame at most, given up at the next device's open whatever its size.
std::unique_ptr<FrameBytes> frameOfSize(size_t size);
void keepUnwrittenFrame(std::unique_ptr<FrameBytes> frame);
// Keeps a frame of that size, its pages being made ready, for a device about to open.
void readyFrameOfSize(size_t size);

}  // namespace drivers::video
