#include "sources/still_image.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "qm5/bmp.h"
#include "qm5/quoted_name.h"
#include "qm5/zeroed_bytes.h"
#include "sources/frame_limits.h"
#include "sources/regular_file.h"

namespace drivers::sources {
namespace {

struct DecodedStill {
    int width = 0;
    int height = 0;
    qm5::Bytes rows;
};

// The picture of a PNG still that a device opened and closed without showing
// it, kept for the next open of a file with the same bytes: the module opens
// the board once to ask for the video's size and again to show it, and
// decoding a large picture twice cost more than the rest of the acquisition.
// One picture at most, given up to the next open whatever file it names.
class Shelf {
public:
    void put(qm5::Bytes file, DecodedStill still) {
        std::lock_guard guard(lock_);
        file_ = std::move(file);
        still_ = std::move(still);
    }
    std::optional<DecodedStill> take(const qm5::Bytes& file) {
        std::lock_guard guard(lock_);
        std::optional<DecodedStill> kept = std::move(still_);
        qm5::Bytes keptFile = std::move(file_);
        still_.reset();
        file_.clear();
        if (!kept || keptFile != file) return std::nullopt;
        return kept;
    }

private:
    std::mutex lock_;
    qm5::Bytes file_;
    std::optional<DecodedStill> still_;
};

// Constant-initialised, so that it outlives every source that may still go
// onto it while the program ends.
constinit Shelf theShelf;

Shelf& shelf() { return theShelf; }

class StillImage final : public FrameSource {
public:
    // `png` is the file the picture was decoded from, kept for the shelf; empty
    // for a BMP, whose rows are only copied out of its file.
    StillImage(DecodedStill still, int fps, qm5::Bytes png)
        : width_(still.width), height_(still.height), fps_(fps), rows_(std::move(still.rows)), png_(std::move(png)) {}
    ~StillImage() override {
        if (!shown_ && !png_.empty()) shelf().put(std::move(png_), DecodedStill{width_, height_, std::move(rows_)});
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int framesPerSecond() const override { return fps_; }
    void render(uint32_t, std::span<uint8_t> rows) const override {
        std::memcpy(rows.data(), rows_.data(), std::min(rows.size(), rows_.size()));
    }
    std::optional<RECT> changeBetween(uint32_t, uint32_t) const override { return RECT{0, 0, 0, 0}; }
    std::span<const uint8_t> picture() const override { return rows_; }
    // The device draws and saves the picture itself; being asked for a frame is being shown.
    Delivery deliver(uint32_t, std::span<uint8_t>) override {
        shown_ = true;
        return Delivery::Frame;
    }

private:
    int width_, height_, fps_;
    qm5::Bytes rows_;
    qm5::Bytes png_;
    bool shown_ = false;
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

std::optional<DecodedStill> fromBmp(const qm5::Bytes& file, std::string* why) {
    std::optional<qm5::bmp::Image24> image = qm5::bmp::decode24(file, kLargestFrameSide, why);
    if (!image) {
        *why = "BMP: " + *why;
        return std::nullopt;
    }
    return DecodedStill{image->width, image->height, std::move(image->rows)};
}

std::optional<DecodedStill> fromPng(const qm5::Bytes& file, std::string* why) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        *why = std::string("PNG: ") + image.message;
        return std::nullopt;
    }
    if (!sizeUsable(image.width, image.height, why)) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_BGR;
    int width = int(image.width), height = int(image.height);
    size_t stride = rowStride(width);
    qm5::Bytes rows(stride * size_t(height));
    // A negative stride has libpng write the top row last: bottom-up, as a DIB.
    if (!png_image_finish_read(&image, nullptr, rows.data(), -png_int_32(stride), nullptr)) {
        *why = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return DecodedStill{width, height, std::move(rows)};
}

std::unique_ptr<FrameSource> readStillImage(const std::string& path, int framesPerSecond, std::string* why) {
    RegularFile in(path, why);
    if (!in.open()) return nullptr;
    if (in.size() > kLargestStillBytes) {
        *why = qm5::quotedName(path) + ": " + std::to_string(in.size()) + " bytes is larger than any still the board takes (" +
               std::to_string(kLargestStillBytes) + " bytes for " + std::to_string(kLargestFrameSide) + " x " +
               std::to_string(kLargestFrameSide) + ")";
        return nullptr;
    }
    // The size it had at the open, however it grows meanwhile; read whole,
    // so never written with zeros first.
    qm5::Bytes file(size_t(in.size()));
    long got = in.read(file.data(), file.size());
    if (got < 0) {
        *why = path + ": cannot be read";
        return nullptr;
    }
    file.resize(size_t(got));
    if (std::optional<DecodedStill> kept = shelf().take(file))
        return std::make_unique<StillImage>(std::move(*kept), framesPerSecond, std::move(file));
    std::optional<DecodedStill> still;
    bool png = false;
    if (isBmp(file)) {
        still = fromBmp(file, why);
    } else if (isPng(file)) {
        still = fromPng(file, why);
        png = true;
    } else {
        *why = "not a BMP or PNG file";
    }
    if (!still) {
        *why = qm5::quotedName(path) + ": " + *why;
        return nullptr;
    }
    return std::make_unique<StillImage>(std::move(*still), framesPerSecond, png ? std::move(file) : qm5::Bytes{});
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
