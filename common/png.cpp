#include "qm5/png.h"

#include <png.h>

namespace qm5::png {

std::vector<uint8_t> encodeRgb(int width, int height, std::span<const uint8_t> rgb, std::string* why) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    const png_int_32 stride = png_int_32(width) * 3;
    png_alloc_size_t size = 0;
    std::vector<uint8_t> out;
    // The first call only measures.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), stride, nullptr)) {
        out.resize(size);
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), stride, nullptr)) out.clear();
        else out.resize(size);
    }
    if (out.empty() && why) *why = std::string("libpng: ") + image.message;
    png_image_free(&image);
    return out;
}

}  // namespace qm5::png
