#include "qm5/png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <exception>

namespace qm5::png {

namespace {

// What libpng's callbacks reach. libpng reports failures by longjmp, so the
// frames it jumps over hold nothing that needs destroying.
struct Writing {
    const Sink* sink;
    bool sinkRefused = false;
    char message[200] = {};
};

void writeToSink(png_structp png, png_bytep bytes, size_t count) {
    auto* writing = static_cast<Writing*>(png_get_io_ptr(png));
    bool taken = false;
    try {
        taken = (*writing->sink)({bytes, count});
    } catch (const std::exception&) {
        // Nothing may unwind through libpng.
    }
    if (!taken) {
        writing->sinkRefused = true;
        png_error(png, "the file could not be written");
    }
}

void flushNothing(png_structp) {}

[[noreturn]] void keepMessage(png_structp png, png_const_charp message) {
    auto* writing = static_cast<Writing*>(png_get_error_ptr(png));
    std::strncpy(writing->message, message, sizeof writing->message - 1);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

bool encode(png_structp png, png_infop info, int width, int height, const uint8_t* rgb, int level) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    if (level <= kLastFastLevel) png_set_filter(png, PNG_FILTER_TYPE_BASE, level == 0 ? PNG_FILTER_NONE : PNG_FILTER_UP);
    png_write_info(png, info);
    const size_t stride = size_t(width) * 3;
    for (int y = 0; y < height; ++y) png_write_row(png, rgb + size_t(y) * stride);
    png_write_end(png, info);
    return true;
}

}  // namespace

bool writeRgb(int width, int height, std::span<const uint8_t> rgb, int level, const Sink& sink, std::string* why) {
    Writing writing{&sink};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, keepMessage, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info) {
        png_set_write_fn(png, &writing, writeToSink, flushNothing);
        written = encode(png, info, width, height, rgb.data(), level);
    } else {
        std::strcpy(writing.message, "out of memory");
    }
    png_destroy_write_struct(&png, &info);
    if (!written && !writing.sinkRefused && why) *why = std::string("libpng: ") + writing.message;
    return written;
}

std::vector<uint8_t> encodeRgb(int width, int height, std::span<const uint8_t> rgb, std::string* why, int level) {
    std::vector<uint8_t> out;
    Sink append = [&out](std::span<const uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
    };
    if (!writeRgb(width, height, rgb, level, append, why)) out.clear();
    return out;
}

}  // namespace qm5::png
