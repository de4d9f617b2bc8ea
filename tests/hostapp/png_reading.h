// Reads a PNG the host wrote back into RGB rows, for comparing pixels.
#pragma once

#include <png.h>

#include <filesystem>

#include "image_writers.h"

// An image of width 0 when the file is not a readable PNG.
inline qm5host::RgbImage readPng(const std::filesystem::path& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    qm5host::RgbImage image;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
    png.format = PNG_FORMAT_RGB;
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        image.width = int(png.width);
        image.height = int(png.height);
    }
    png_image_free(&png);
    return image;
}
