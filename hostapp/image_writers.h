// The acquired image on disk: PNG, BMP (24-bit, bottom-up, 40-byte header) or
// PPM (P6), chosen by the file's extension. A file is written under a temporary
// name beside the target and renamed into place, so the target is either the
// whole new image or what was there before, and no partial file stays behind.
// Each format is streamed from the image as it is encoded: no second copy of
// the image is made on the way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qm5/png.h"
#include "qm5host/rgb_image.h"

namespace qm5host {

enum class ImageFormat { Png, Bmp, Ppm };

// By the extension, in any case; nothing for any other.
std::optional<ImageFormat> imageFormatFor(const std::filesystem::path& path);

struct ImageWriteOptions {
    int pngLevel = qm5::png::kDefaultLevel;  // zlib's 0 to 9
    // Wait until the file is on the disk before it counts as written. Without
    // it the file still replaces the old one whole or not at all, and the
    // filesystem writes it out in its own time, as for any other image tool.
    bool sync = false;
};

// The file's bytes handed to `sink` in order. False when the sink refused a
// piece, or, with the reason in `why`, when the encoder refused.
bool streamImage(const RgbImage& image, ImageFormat format, const ImageWriteOptions& options,
                 const qm5::png::Sink& sink, std::string* why);

// The whole file in memory; empty, with the reason in `why`, when libpng refuses.
std::vector<uint8_t> encodeImage(const RgbImage& image, ImageFormat format, std::string* why = nullptr,
                                 const ImageWriteOptions& options = {});

// Why a file named `what` ("image", "screenshot") cannot go to `path`, known
// before anything is captured: its folder is missing, or something other than a
// file stands there. Empty when it can.
std::string destinationProblem(const std::filesystem::path& path, const char* what);

// False, with the reason in `why`, when the format is unknown or the file
// cannot be written, or when `abandon` answers true just before the new file
// would take the target's place; the target is then as it was.
bool writeImage(const RgbImage& image, const std::filesystem::path& path, std::string* why,
                const ImageWriteOptions& options = {}, const std::function<bool()>& abandon = {});

}  // namespace qm5host
