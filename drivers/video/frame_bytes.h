// A device's frame: rows of zero bytes until a source writes them. A large
// block's pages stay unmapped until first touched, so a device opened only to
// be asked its size costs no frame.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "qm5/zeroed_bytes.h"

namespace drivers::video {

class FrameBytes {
public:
    // Throws std::bad_alloc when the block cannot be had.
    explicit FrameBytes(size_t size) : bytes_(static_cast<uint8_t*>(qm5::allocateZeroed(size))), size_(size) {}
    ~FrameBytes() { qm5::freeZeroed(bytes_, size_); }
    FrameBytes(const FrameBytes&) = delete;
    FrameBytes& operator=(const FrameBytes&) = delete;

    // The pages made ready on another core for a writer that comes soon.
    void prefault() { ready_ = qm5::Prefault({bytes_, size_}); }

    uint8_t* data() const { return bytes_; }
    operator std::span<uint8_t>() const { return {bytes_, size_}; }
    operator std::span<const uint8_t>() const { return {bytes_, size_}; }

private:
    uint8_t* bytes_;
    size_t size_;
    qm5::Prefault ready_;  // declared last, so that it is done before the block goes
};

}  // namespace drivers::video
