#include "display/surface_conversion.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <SDL.h>

namespace win16::display {
namespace {

// libswscale's name for SDL's 32-bit formats whose fourth byte in memory is
// the unused or alpha one, SDL's names giving the order of a native word's
// bytes and libswscale's the order in memory. Not the others: libswscale
// writes one byte past the end of a picture whose first byte is the unused
// one, and SDL converts them, and 16-bit desktops'.
AVPixelFormat swscaleFormatOf(uint32_t format) {
    if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        switch (format) {
        case SDL_PIXELFORMAT_XRGB8888: return AV_PIX_FMT_BGR0;
        case SDL_PIXELFORMAT_ARGB8888: return AV_PIX_FMT_BGRA;
        case SDL_PIXELFORMAT_XBGR8888: return AV_PIX_FMT_RGB0;
        case SDL_PIXELFORMAT_ABGR8888: return AV_PIX_FMT_RGBA;
        default: return AV_PIX_FMT_NONE;
        }
    }
    switch (format) {
    case SDL_PIXELFORMAT_BGRX8888: return AV_PIX_FMT_BGR0;
    case SDL_PIXELFORMAT_BGRA8888: return AV_PIX_FMT_BGRA;
    case SDL_PIXELFORMAT_RGBX8888: return AV_PIX_FMT_RGB0;
    case SDL_PIXELFORMAT_RGBA8888: return AV_PIX_FMT_RGBA;
    default: return AV_PIX_FMT_NONE;
    }
}

}  // namespace

SurfaceConversion::~SurfaceConversion() { sws_freeContext(context_); }

bool SurfaceConversion::convert(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int width,
                                int height, uint32_t format) {
    if (width < 1 || height < 1) return false;
    const AVPixelFormat written = swscaleFormatOf(format);
    if (written == AV_PIX_FMT_NONE)
        return SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_BGR24, from, fromStride, format, to, toStride) == 0;
    // libswscale's vector code reads a block past the end of what it
    // converts, which past the screen's last row is beyond its memory: the
    // last row is SDL's, and libswscale reads into it at most.
    const int lastRow = height - 1;
    const size_t lastFrom = size_t(lastRow) * size_t(fromStride), lastTo = size_t(lastRow) * size_t(toStride);
    if (SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_BGR24, from + lastFrom, fromStride, format, to + lastTo,
                          toStride) != 0)
        return false;
    if (lastRow == 0) return true;
    // At the same size libswscale moves the bytes, whatever the filter named.
    context_ = sws_getCachedContext(context_, width, lastRow, AV_PIX_FMT_BGR24, width, lastRow, written, SWS_POINT,
                                    nullptr, nullptr, nullptr);
    if (!context_) return false;
    const uint8_t* const source[4] = {from, nullptr, nullptr, nullptr};
    const int sourceStride[4] = {fromStride, 0, 0, 0};
    uint8_t* const target[4] = {to, nullptr, nullptr, nullptr};
    const int targetStride[4] = {toStride, 0, 0, 0};
    return sws_scale(context_, source, sourceStride, 0, lastRow, target, targetStride) == lastRow;
}

}  // namespace win16::display
