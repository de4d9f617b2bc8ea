#include "image_writers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <strings.h>
#include <unistd.h>

namespace qm5host {

namespace fs = std::filesystem;

namespace {

void putLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// A temporary file beside the target, removed again unless it was renamed into place.
class SiblingFile {
public:
    explicit SiblingFile(const fs::path& target) : target_(target) {}
    ~SiblingFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    SiblingFile(const SiblingFile&) = delete;
    SiblingFile& operator=(const SiblingFile&) = delete;

    // O_EXCL, so a name that someone else holds is never taken over.
    bool create(std::string* why) {
        fs::path folder = target_.parent_path();
        std::string base = "." + target_.filename().string() + "." + std::to_string(getpid()) + ".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path candidate = folder / (base + std::to_string(attempt) + ".tmp");
            fd_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                path_ = candidate;
                return true;
            }
            if (errno != EEXIST) {
                *why = "cannot create a file in " + (folder.empty() ? fs::path(".") : folder).string() + ": " +
                       std::strerror(errno);
                return false;
            }
        }
        *why = "cannot find a free temporary name beside " + target_.string();
        return false;
    }

    bool write(const std::vector<uint8_t>& bytes, std::string* why) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                *why = "cannot write " + target_.string() + ": " + std::strerror(n < 0 ? errno : EIO);
                return false;
            }
            done += size_t(n);
        }
        return true;
    }

    bool commit(std::string* why) {
        int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) {
            *why = "cannot write " + target_.string() + ": " + std::strerror(errno);
            return false;
        }
        if (rename(path_.c_str(), target_.c_str()) != 0) {
            *why = "cannot write " + target_.string() + ": " + std::strerror(errno);
            return false;
        }
        path_.clear();
        return true;
    }

private:
    fs::path target_;
    fs::path path_;
    int fd_ = -1;
};

}  // namespace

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
    const uint32_t stride = (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * uint32_t(image.height);
    const uint32_t headerBytes = 14 + 40;
    std::vector<uint8_t> out;
    out.reserve(headerBytes + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    putLittle(out, headerBytes + pixelBytes, 4);
    putLittle(out, 0, 4);  // reserved
    putLittle(out, headerBytes, 4);
    putLittle(out, 40, 4);
    putLittle(out, uint32_t(image.width), 4);
    putLittle(out, uint32_t(image.height), 4);  // positive: bottom-up
    putLittle(out, 1, 2);                       // planes
    putLittle(out, 24, 2);
    putLittle(out, 0, 4);  // uncompressed
    putLittle(out, pixelBytes, 4);
    putLittle(out, 2835, 4);  // 72 dots per inch, in dots per metre
    putLittle(out, 2835, 4);
    putLittle(out, 0, 4);  // no colour table
    putLittle(out, 0, 4);
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* row = image.pixels.data() + size_t(y) * size_t(image.width) * 3;
        for (int x = 0; x < image.width; ++x) {
            out.push_back(row[x * 3 + 2]);
            out.push_back(row[x * 3 + 1]);
            out.push_back(row[x * 3 + 0]);
        }
        for (uint32_t pad = uint32_t(image.width) * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> encodePpm(const RgbImage& image) {
    std::string header = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

std::vector<uint8_t> encodePng(const RgbImage& image, std::string* why) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    const png_int_32 stride = png_int_32(image.width) * 3;
    png_alloc_size_t size = 0;
    std::vector<uint8_t> out;
    // The first call only measures.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), stride, nullptr)) {
        out.resize(size);
        if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), stride, nullptr)) out.clear();
        else out.resize(size);
    }
    if (out.empty()) *why = std::string("libpng: ") + png.message;
    png_image_free(&png);
    return out;
}

bool writeImage(const RgbImage& image, const fs::path& path, std::string* why) {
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
    SiblingFile file(path);
    return file.create(why) && file.write(bytes, why) && file.commit(why);
}

}  // namespace qm5host
