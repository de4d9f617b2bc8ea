// Where the drivers' video comes from: a source renders numbered frames.
//
// A frame is held as the pixel rows of a 24-bit DIB: the bottom row first,
// blue, green, red per pixel, each row padded to a multiple of 4 bytes. So the
// same bytes go to SetDIBitsToDevice and into a saved bitmap file unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace drivers::sources {

inline size_t rowStride(int width) { return (size_t(width) * 3 + 3) / 4 * 4; }

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int framesPerSecond() const = 0;
    // Writes frame `frame` into `rows`, which holds rowStride(width()) * height()
    // bytes. The same number always gives the same pixels.
    virtual void render(uint32_t frame, std::span<uint8_t> rows) const = 0;

    size_t frameBytes() const { return rowStride(width()) * size_t(height()); }
};

}  // namespace drivers::sources
