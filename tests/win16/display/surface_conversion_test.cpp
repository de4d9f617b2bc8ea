#include "display/surface_conversion.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

using win16::display::SurfaceConversion;

// A screen of B, G, R rows whose every pixel differs from its neighbours,
// ending where an inaccessible page begins, as a screen of its own mapping
// may: a read past its end faults, where libswscale's own reads are not seen
// by the sanitizers.
class ScreenAtPageEnd {
public:
    ScreenAtPageEnd(int width, int height) : bytes_(size_t(width) * 3 * size_t(height)) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t pages = (bytes_ + page - 1) / page;
        mapped_ = (pages + 1) * page;
        void* block = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(block, MAP_FAILED);
        base_ = static_cast<uint8_t*>(block);
        mprotect(base_ + pages * page, page, PROT_NONE);
        pixels_ = base_ + pages * page - bytes_;
        for (size_t i = 0; i < bytes_; ++i) pixels_[i] = uint8_t(i * 7 + i / 3);
    }
    ~ScreenAtPageEnd() { munmap(base_, mapped_); }
    ScreenAtPageEnd(const ScreenAtPageEnd&) = delete;
    ScreenAtPageEnd& operator=(const ScreenAtPageEnd&) = delete;
    const uint8_t& operator[](size_t i) const { return pixels_[i]; }
    const uint8_t* data() const { return pixels_; }

private:
    size_t bytes_, mapped_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* pixels_ = nullptr;
};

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

// A changed part at the very end of the screen and of the window's pixels,
// the screen's whole width or less, comes over pixel for pixel, in libswscale's
// formats and SDL's alike, and nothing is read past the screen or written past
// the window's pixels, which guard bytes follow.
TEST(SurfaceConversion, APartAtTheEndComesOverAsItIs) {
    const uint32_t formats[] = {SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_XBGR8888,
                                SDL_PIXELFORMAT_BGRX8888, SDL_PIXELFORMAT_RGB565};
    std::vector<int> widths;
    for (int w = 1; w <= 40; ++w) widths.push_back(w);
    widths.insert(widths.end(), {426, 1366});
    SurfaceConversion conversion;
    for (uint32_t format : formats) {
        for (int width : widths)
            for (int left : {0, 5}) {
                const int screenWidth = width + left, height = 3, top = 1;
                ScreenAtPageEnd screen(screenWidth, height);
                const int bytes = SDL_BYTESPERPIXEL(format), pitch = screenWidth * bytes;
                constexpr size_t kGuard = 64;
                std::vector<uint8_t> window(size_t(pitch) * height + kGuard, 0xAA);
                const int stride = screenWidth * 3;
                ASSERT_TRUE(conversion.convert(screen.data() + top * stride + left * 3, stride,
                                               window.data() + top * pitch + left * bytes, pitch, width, height - top,
                                               format))
                    << SDL_GetPixelFormatName(format) << " " << width;
                for (size_t i = window.size() - kGuard; i < window.size(); ++i)
                    ASSERT_EQ(window[i], 0xAA)
                        << SDL_GetPixelFormatName(format) << " " << width << ": written past the end";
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
