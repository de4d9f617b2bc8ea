/*
 * Turns an RGB image into PNG, BMP or PPM bytes, in memory or in a file. Both ways go through
 * streamImage, which picks the encoder and hands the bytes in file order to a sink: encodeImage's
 * sink appends to a vector, while writeImage's feeds GatheredWrites, which joins small pieces on
 * their way to the replacement file. A sink that answers false makes streamImage fail. The target
 * is replaced only at commit, once the last flush has succeeded.
 */
#include "image_writers.h"

#include <strings.h>

#include <algorithm>

#include "qm5/bmp.h"
#include "qm5/quoted_name.h"
#include "qm5/replace_file.h"
#include "qm5host/row_placement.h"

namespace qm5host {

namespace fs = std::filesystem;

namespace {

// Pieces the encoders hand over, gathered into writes of this size at least.
constexpr size_t kWriteChunk = size_t(4) << 20;
// A piece this large goes out as it is, behind what was gathered before it, in
// one write: copying it would cost more than the system call it saves.
constexpr size_t kStraightThrough = size_t(64) << 10;

bool streamBmp(const RgbImage& image, const qm5::png::Sink& sink) {
    const size_t stride = qm5::bmp::rowStride(image.width, 24);
    const SampleRoute toBlueGreenRed[] = {{0, 2}, {1, 1}, {2, 0}};
    std::vector<uint8_t> piece = qm5::bmp::headers24(image.width, image.height);
    // Room for one row beyond the chunk: a row is added only while the piece is below kWriteChunk,
    // so it never outgrows this and never reallocates.
    piece.reserve(std::min(kWriteChunk, piece.size() + stride * size_t(image.height)) + stride);
    for (int y = image.height - 1; y >= 0; --y) {  // the bottom row first
        const size_t at = piece.size();
        // The new bytes start as zero, which leaves the padding at the row's end zero: 5 pixels
        // fill 15 bytes of a 16-byte row.
        piece.resize(at + stride, 0);
        placePixels(image.pixels.data() + size_t(y) * size_t(image.width) * 3, 3, toBlueGreenRed, piece.data() + at,
                    size_t(image.width));
        if (piece.size() >= kWriteChunk) {
            if (!sink(piece)) return false;
            piece.clear();
        }
    }
    return piece.empty() || sink(piece);
}

bool streamPpm(const RgbImage& image, const qm5::png::Sink& sink) {
    const std::string header = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    // The pixels are already in PPM's order, top row first and red, green, blue without padding,
    // so they go out uncopied.
    return sink({reinterpret_cast<const uint8_t*>(header.data()), header.size()}) && sink(image.pixels);
}

// The encoders' pieces on their way into the replacement file: small ones are
// gathered, large ones go straight through with whatever was gathered before.
class GatheredWrites {
public:
    explicit GatheredWrites(qm5::ReplacementFile& file) : file_(file) {}

    bool put(std::span<const uint8_t> bytes) {
        if (bytes.size() < kStraightThrough && pending_.size() + bytes.size() <= kWriteChunk) {
            pending_.insert(pending_.end(), bytes.begin(), bytes.end());
            return true;
        }
        // A small piece that no longer fits: with 4,190,000 bytes pending, 10,000 more would pass
        // 4,194,304, so the pending bytes go first. The second put then finds an empty buffer and
        // cannot come back here.
        if (bytes.size() < kStraightThrough) return flush() && put(bytes);
        const bool written = write(pending_, bytes);
        pending_.clear();
        return written;
    }
    bool flush() {
        // With nothing pending this answers true even after an earlier write failed, so the caller
        // must look at result() too.
        const bool written = pending_.empty() || write(pending_, {});
        pending_.clear();
        return written;
    }
    const qm5::ReplaceResult& result() const { return result_; }

private:
    bool write(std::span<const uint8_t> first, std::span<const uint8_t> second) {
        // The first failure sticks: later pieces are dropped without touching the file, and the
        // reason reported is that of the write that went wrong.
        if (result_) result_ = file_.write(first, second);
        return bool(result_);
    }

    qm5::ReplacementFile& file_;
    std::vector<uint8_t> pending_;
    qm5::ReplaceResult result_;
};

}  // namespace

std::optional<ImageFormat> imageFormatFor(const fs::path& path) {
    std::string extension = path.extension().string();
    struct Known {
        const char* extension;
        ImageFormat format;
    } known[] = {{".png", ImageFormat::Png}, {".bmp", ImageFormat::Bmp}, {".ppm", ImageFormat::Ppm}};
    // The extension includes its dot and is only the last one, so "a.bmp.PNG" is PNG; a file named
    // just ".png" has none and matches nothing.
    for (const Known& k : known)
        if (strcasecmp(extension.c_str(), k.extension) == 0) return k.format;
    return std::nullopt;
}

bool streamImage(const RgbImage& image, ImageFormat format, const ImageWriteOptions& options,
                 const qm5::png::Sink& sink, std::string* why) {
    switch (format) {
    case ImageFormat::Png:
        return qm5::png::writeRgb(image.width, image.height, image.pixels, options.pngLevel, sink, why);
    // Only the PNG encoder sets a reason; here false means that the sink refused.
    case ImageFormat::Bmp: return streamBmp(image, sink);
    case ImageFormat::Ppm: return streamPpm(image, sink);
    }
    return false;
}

std::vector<uint8_t> encodeImage(const RgbImage& image, ImageFormat format, std::string* why,
                                 const ImageWriteOptions& options) {
    std::vector<uint8_t> out;
    qm5::png::Sink append = [&out](std::span<const uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
    };
    // A failure may come after some bytes were appended, and half a file must not pass for a whole
    // one.
    if (!streamImage(image, format, options, append, why)) out.clear();
    return out;
}

std::string destinationProblem(const fs::path& path, const char* what) {
    std::error_code ec;
    const fs::path folder = path.parent_path();
    // A bare file name has no parent path and means the current folder, so there is nothing to
    // look up.
    if (!folder.empty() && !fs::is_directory(folder, ec))
        return qm5::quotedName(folder.string()) + ": no such folder for the " + what;
    if (qm5::ReplaceResult refused = qm5::checkReplaceable(path); !refused)
        return refused.reason(path) + "; it is left as it is";
    return {};
}

bool writeImage(const RgbImage& image, const fs::path& path, std::string* why, const ImageWriteOptions& options,
                const std::function<bool()>& abandon) {
    std::optional<ImageFormat> format = imageFormatFor(path);
    if (!format) {
        *why = qm5::quotedName(path.string()) + ": the file name must end in .png, .bmp or .ppm";
        return false;
    }
    qm5::ReplacementFile file;
    qm5::ReplaceResult result = file.create(path);
    if (result) {
        GatheredWrites writes(file);
        const bool encoded =
            streamImage(image, *format, options, [&writes](std::span<const uint8_t> b) { return writes.put(b); }, why);
        // Asked before `encoded`, because a failed write also makes the encoder fail, and the
        // file's own reason is the one to report.
        if (!writes.flush() || !writes.result()) {
            result = writes.result();
        } else if (!encoded) {
            return false;  // the encoder's reason is in `why`; the file goes with `file`
        } else if (abandon && abandon()) {
            *why = qm5::quotedName(path.string()) + ": abandoned before it was put in place";
            return false;
        } else {
            result = file.commit(options.sync ? qm5::ReplacementFile::Durability::Durable
                                              : qm5::ReplacementFile::Durability::Unsynced);
        }
    }
    if (!result) *why = result.reason(path);
    return bool(result);
}

}  // namespace qm5host
