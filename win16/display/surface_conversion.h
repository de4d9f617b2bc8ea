// The screen's 24-bit rows into a desktop window's own pixels, by libswscale:
// SDL's own conversion of the 24-bit screen took three times as long (1.8 ms
// against 0.65 for a 1080p frame), which a playing video pays at every frame.
#pragma once

#include <cstdint>

struct SwsContext;

namespace win16::display {

class SurfaceConversion {
public:
    SurfaceConversion() = default;
    ~SurfaceConversion();
    SurfaceConversion(const SurfaceConversion&) = delete;
    SurfaceConversion& operator=(const SurfaceConversion&) = delete;

    // width x height pixels of `from`, B, G, R bytes each, `fromStride` bytes
    // from one row's start to the next, into `to`, in SDL's pixel format
    // `format`, each pixel as it is. False where it cannot be converted.
    bool convert(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int width, int height,
                 uint32_t format);

private:
    SwsContext* context_ = nullptr;
};

}  // namespace win16::display
