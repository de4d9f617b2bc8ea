// A device's frame: rows of zero bytes until a source writes them. They come
// from calloc, which leaves the pages of a large block unmapped until first
// touched, so a device opened only to be asked its size costs no frame.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

namespace drivers::video {

class FrameBytes {
public:
    // Throws std::bad_alloc when the block cannot be had.
    explicit FrameBytes(size_t size) : bytes_(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1))), size_(size) {
        if (!bytes_) throw std::bad_alloc();
    }
    uint8_t* data() const { return bytes_.get(); }
    operator std::span<uint8_t>() const { return {bytes_.get(), size_}; }
    operator std::span<const uint8_t>() const { return {bytes_.get(), size_}; }

private:
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t, Free> bytes_;
    size_t size_;
};

}  // namespace drivers::video
