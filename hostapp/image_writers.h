// The acquired image on disk: PNG, BMP (24-bit, bottom-up, 40-byte header) or
// PPM (P6), chosen by the file's extension. A file is written under a temporary
// name beside the target and renamed into place, so the target is either the
// whole new image or what was there before, and no partial file stays behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qm5host/rgb_image.h"

namespace qm5host {

enum class ImageFormat { Png, Bmp, Ppm };

// By the extension, in any case; nothing for any other.
std::optional<ImageFormat> imageFormatFor(const std::filesystem::path& path);

std::vector<uint8_t> encodeBmp(const RgbImage& image);
std::vector<uint8_t> encodePpm(const RgbImage& image);
// Empty, with the reason in `why`, when libpng refuses.
std::vector<uint8_t> encodePng(const RgbImage& image, std::string* why);

// Why a file named `what` ("image", "screenshot") cannot go to `path`, known
// before anything is captured: its folder is missing, or something other than a
// file stands there. Empty when it can.
std::string destinationProblem(const std::filesystem::path& path, const char* what);

// False, with the reason in `why`, when the format is unknown or the file
// cannot be written, or when `abandon` answers true just before the new file
// would take the target's place; the target is then as it was.
bool writeImage(const RgbImage& image, const std::filesystem::path& path, std::string* why,
                const std::function<bool()>& abandon = {});

}  // namespace qm5host
