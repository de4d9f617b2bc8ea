#include "image_writers.h"

#include <strings.h>

#include "qm5/bmp.h"
#include "qm5/png.h"
#include "qm5/replace_file.h"

namespace qm5host {

namespace fs = std::filesystem;

std::optional<ImageFormat> imageFormatFor(const fs::path& path) {
    std::string extension = path.extension().string();
    struct Known {
        const char* extension;
        ImageFormat format;
    } known[] = {{".png", ImageFormat::Png}, {".bmp", ImageFormat::Bmp}, {".ppm", ImageFormat::Ppm}};
    for (const Known& k : known)
        if (strcasecmp(extension.c_str(), k.extension) == 0) return k.format;
    return std::nullopt;
}

std::vector<uint8_t> encodeBmp(const RgbImage& image) {
    const size_t stride = qm5::bmp::rowStride(image.width, 24);
    std::vector<uint8_t> rows(stride * size_t(image.height), 0);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* from = image.pixels.data() + size_t(y) * size_t(image.width) * 3;
        uint8_t* to = &rows[stride * size_t(image.height - 1 - y)];  // the bottom row first
        for (int x = 0; x < image.width; ++x) {
            to[x * 3] = from[x * 3 + 2];
            to[x * 3 + 1] = from[x * 3 + 1];
            to[x * 3 + 2] = from[x * 3];
        }
    }
    return qm5::bmp::encode24(image.width, image.height, rows);
}

std::vector<uint8_t> encodePpm(const RgbImage& image) {
    std::string header = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

std::vector<uint8_t> encodePng(const RgbImage& image, std::string* why) {
    return qm5::png::encodeRgb(image.width, image.height, image.pixels, why);
}

std::string destinationProblem(const fs::path& path, const char* what) {
    std::error_code ec;
    const fs::path folder = path.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
        return folder.string() + ": no such folder for the " + what;
    if (qm5::ReplaceResult refused = qm5::checkReplaceable(path); !refused)
        return refused.reason(path) + "; it is left as it is";
    return {};
}

bool writeImage(const RgbImage& image, const fs::path& path, std::string* why,
                const std::function<bool()>& abandon) {
    std::optional<ImageFormat> format = imageFormatFor(path);
    if (!format) {
        *why = path.string() + ": the file name must end in .png, .bmp or .ppm";
        return false;
    }
    std::vector<uint8_t> bytes;
    switch (*format) {
    case ImageFormat::Png: bytes = encodePng(image, why); break;
    case ImageFormat::Bmp: bytes = encodeBmp(image); break;
    case ImageFormat::Ppm: bytes = encodePpm(image); break;
    }
    if (bytes.empty()) return false;
    qm5::ReplacementFile file;
    qm5::ReplaceResult written = file.create(path);
    if (written) written = file.write(bytes);
    if (written && abandon && abandon()) {
        *why = path.string() + ": abandoned before it was put in place";
        return false;
    }
    if (written) written = file.commit();
    if (!written) *why = written.reason(path);
    return bool(written);
}

}  // namespace qm5host
