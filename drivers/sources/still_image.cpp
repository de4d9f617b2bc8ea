#include "drivers/sources/still_image.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

namespace drivers::sources {
namespace {

// Keeps the frame inside what the 16-bit windows and DIB calls can address.
constexpr int kLargestSide = 8192;

class StillImage final : public FrameSource {
public:
    StillImage(int width, int height, int fps, std::vector<uint8_t> rows)
        : width_(width), height_(height), fps_(fps), rows_(std::move(rows)) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    int framesPerSecond() const override { return fps_; }
    void render(uint32_t, std::span<uint8_t> rows) const override {
        std::memcpy(rows.data(), rows_.data(), std::min(rows.size(), rows_.size()));
    }

private:
    int width_, height_, fps_;
    std::vector<uint8_t> rows_;
};

uint32_t le(const std::vector<uint8_t>& b, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | b[at + size_t(i)];
    return value;
}

bool sizeUsable(int64_t width, int64_t height, std::string* why) {
    if (width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide) return true;
    *why = "image size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range (1 to " +
           std::to_string(kLargestSide) + ")";
    return false;
}

std::unique_ptr<FrameSource> fromBmp(const std::vector<uint8_t>& file, int fps, std::string* why) {
    auto refuse = [&](std::string reason) -> std::unique_ptr<FrameSource> {
        *why = "BMP: " + std::move(reason);
        return nullptr;
    };
    if (file.size() < 14 + 12) return refuse("file too short");
    uint32_t offBits = le(file, 10, 4);
    uint32_t headerSize = le(file, 14, 4);
    int64_t width, height;
    uint32_t planes, bitCount, compression = 0;
    if (headerSize == 12) {
        width = le(file, 18, 2);
        height = le(file, 20, 2);
        planes = le(file, 22, 2);
        bitCount = le(file, 24, 2);
    } else if (headerSize == 40 && file.size() >= 14 + 40) {
        width = int32_t(le(file, 18, 4));
        height = int32_t(le(file, 22, 4));
        planes = le(file, 26, 2);
        bitCount = le(file, 28, 2);
        compression = le(file, 30, 4);
    } else {
        return refuse("header of " + std::to_string(headerSize) + " bytes (only 12 and 40 are read)");
    }
    if (bitCount != 24) return refuse(std::to_string(bitCount) + " bits per pixel (only 24 are read)");
    if (planes != 1 || compression != 0) return refuse("compressed or multi-plane bitmap");
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (!sizeUsable(width, height, why)) return nullptr;
    size_t stride = rowStride(int(width));
    if (offBits < 14 + headerSize || offBits > file.size() || (file.size() - offBits) / stride < size_t(height))
        return refuse("pixel rows cut short or misplaced");

    std::vector<uint8_t> rows(stride * size_t(height));
    for (size_t k = 0; k < size_t(height); ++k) {
        size_t fileRow = topDown ? size_t(height) - 1 - k : k;
        std::memcpy(&rows[k * stride], &file[offBits + fileRow * stride], stride);
    }
    return std::make_unique<StillImage>(int(width), int(height), fps, std::move(rows));
}

std::unique_ptr<FrameSource> fromPng(const std::vector<uint8_t>& file, int fps, std::string* why) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        *why = std::string("PNG: ") + image.message;
        return nullptr;
    }
    if (!sizeUsable(image.width, image.height, why)) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGR;
    int width = int(image.width), height = int(image.height);
    size_t stride = rowStride(width);
    std::vector<uint8_t> rows(stride * size_t(height));
    // A negative stride has libpng write the top row last: bottom-up, as a DIB.
    if (!png_image_finish_read(&image, nullptr, rows.data(), -png_int_32(stride), nullptr)) {
        *why = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return nullptr;
    }
    return std::make_unique<StillImage>(width, height, fps, std::move(rows));
}

std::unique_ptr<FrameSource> readStillImage(const std::string& path, int framesPerSecond, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = path + ": cannot be opened";
        return nullptr;
    }
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *why = path + ": cannot be read";
        return nullptr;
    }
    std::unique_ptr<FrameSource> source;
    static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
        source = fromBmp(file, framesPerSecond, why);
    } else if (file.size() >= 8 && std::memcmp(file.data(), kPngSignature, 8) == 0) {
        source = fromPng(file, framesPerSecond, why);
    } else {
        *why = "not a BMP or PNG file";
    }
    if (!source) *why = path + ": " + *why;
    return source;
}

}  // namespace

std::unique_ptr<FrameSource> loadStillImage(const std::string& path, int framesPerSecond, std::string* why) {
    try {
        return readStillImage(path, framesPerSecond, why);
    } catch (const std::bad_alloc&) {
        *why = path + ": not enough memory for the image";
        return nullptr;
    }
}

}  // namespace drivers::sources
