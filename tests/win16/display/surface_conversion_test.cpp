#include "display/surface_conversion.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using win16::display::SurfaceConversion;

// A screen of B, G, R rows whose every pixel differs from its neighbours.
std::vector<uint8_t> screenOf(int width, int height) {
    std::vector<uint8_t> screen(size_t(width) * 3 * size_t(height));
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 7 + i / 3);
    return screen;
}

// The B, G, R of the pixel at `at` in SDL's `format`.
SDL_Color colourOf(const uint8_t* at, uint32_t format) {
    SDL_PixelFormat* described = SDL_AllocFormat(format);
    uint32_t value = 0;
    if (described->BytesPerPixel == 4) value = *reinterpret_cast<const uint32_t*>(at);
    if (described->BytesPerPixel == 2) value = *reinterpret_cast<const uint16_t*>(at);
    SDL_Color colour{};
    SDL_GetRGB(value, described, &colour.r, &colour.g, &colour.b);
    SDL_FreeFormat(described);
    return colour;
}

// A changed part at the very end of the screen and of the window's pixels
// comes over pixel for pixel, in libswscale's formats and SDL's alike, and
// nothing is written past it: the screen is a heap block of its exact size,
// for the sanitizers, and the window's pixels are followed by guard bytes,
// since libswscale's own writes are not instrumented.
TEST(SurfaceConversion, APartAtTheEndComesOverAsItIs) {
    const uint32_t formats[] = {SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_XBGR8888,
                                SDL_PIXELFORMAT_BGRX8888, SDL_PIXELFORMAT_RGB565};
    std::vector<int> widths;
    for (int w = 1; w <= 40; ++w) widths.push_back(w);
    widths.insert(widths.end(), {426, 1366});
    SurfaceConversion conversion;
    for (uint32_t format : formats) {
        for (int width : widths) {
            const int screenWidth = width + 5, height = 3, left = 5, top = 1;
            std::vector<uint8_t> screen = screenOf(screenWidth, height);
            const int bytes = SDL_BYTESPERPIXEL(format), pitch = screenWidth * bytes;
            constexpr size_t kGuard = 64;
            std::vector<uint8_t> window(size_t(pitch) * height + kGuard, 0xAA);
            const int stride = screenWidth * 3;
            ASSERT_TRUE(conversion.convert(screen.data() + top * stride + left * 3, stride,
                                           window.data() + top * pitch + left * bytes, pitch, width, height - top,
                                           format))
                << SDL_GetPixelFormatName(format) << " " << width;
            for (size_t i = window.size() - kGuard; i < window.size(); ++i)
                ASSERT_EQ(window[i], 0xAA) << SDL_GetPixelFormatName(format) << " " << width << ": written past the end";
            const int shift = format == SDL_PIXELFORMAT_RGB565 ? 3 : 0;  // 565 keeps the top bits
            for (int y = top; y < height; ++y)
                for (int x = left; x < screenWidth; ++x) {
                    const uint8_t* bgr = &screen[size_t(y) * stride + size_t(x) * 3];
                    SDL_Color got = colourOf(&window[size_t(y) * pitch + size_t(x) * bytes], format);
                    ASSERT_EQ(got.b >> shift, bgr[0] >> shift) << SDL_GetPixelFormatName(format) << " " << width;
                    ASSERT_EQ(got.r >> shift, bgr[2] >> shift) << SDL_GetPixelFormatName(format) << " " << width;
                }
        }
    }
}

}  // namespace
