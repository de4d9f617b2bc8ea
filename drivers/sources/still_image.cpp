#include "sources/still_image.h"

#include <png.h>

#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "qm5/bmp.h"
#include "sources/frame_limits.h"
#include "sources/regular_file.h"

namespace drivers::sources {
namespace {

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

bool isBmp(std::span<const uint8_t> head) { return head.size() >= 2 && head[0] == 'B' && head[1] == 'M'; }

bool isPng(std::span<const uint8_t> head) {
    static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return head.size() >= 8 && std::memcmp(head.data(), kPngSignature, 8) == 0;
}

bool sizeUsable(int64_t width, int64_t height, std::string* why) {
    if (width > 0 && height > 0 && width <= kLargestFrameSide && height <= kLargestFrameSide) return true;
    *why = "image size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range (1 to " +
           std::to_string(kLargestFrameSide) + ")";
    return false;
}

std::unique_ptr<FrameSource> fromBmp(const std::vector<uint8_t>& file, int fps, std::string* why) {
    std::optional<qm5::bmp::Image24> image = qm5::bmp::decode24(file, kLargestFrameSide, why);
    if (!image) {
        *why = "BMP: " + *why;
        return nullptr;
    }
    return std::make_unique<StillImage>(image->width, image->height, fps, std::move(image->rows));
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
    RegularFile in(path, why);
    if (!in.open()) return nullptr;
    if (in.size() > kLargestStillBytes) {
        *why = path + ": " + std::to_string(in.size()) + " bytes is larger than any still the board takes (" +
               std::to_string(kLargestStillBytes) + " bytes for " + std::to_string(kLargestFrameSide) + " x " +
               std::to_string(kLargestFrameSide) + ")";
        return nullptr;
    }
    // The size it had at the open, however it grows meanwhile.
    std::vector<uint8_t> file(size_t(in.size()));
    long got = in.read(file.data(), file.size());
    if (got < 0) {
        *why = path + ": cannot be read";
        return nullptr;
    }
    file.resize(size_t(got));
    std::unique_ptr<FrameSource> source;
    if (isBmp(file)) {
        source = fromBmp(file, framesPerSecond, why);
    } else if (isPng(file)) {
        source = fromPng(file, framesPerSecond, why);
    } else {
        *why = "not a BMP or PNG file";
    }
    if (!source) *why = path + ": " + *why;
    return source;
}

}  // namespace

bool looksLikeStillImage(std::span<const uint8_t> head) { return isBmp(head) || isPng(head); }

std::unique_ptr<FrameSource> loadStillImage(const std::string& path, int framesPerSecond, std::string* why) {
    try {
        return readStillImage(path, framesPerSecond, why);
    } catch (const std::bad_alloc&) {
        *why = path + ": not enough memory for the image";
        return nullptr;
    }
}

}  // namespace drivers::sources
