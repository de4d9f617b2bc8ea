#include "drivers/video/frame_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <random>

namespace drivers::video {
namespace {

static_assert(std::endian::native == std::endian::little, "the bitmap headers are written as they lie in memory");

constexpr DWORD kHeadersSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
constexpr LONG kPelsPerMeter = 2835;  // 72 dots per inch

DWORD codeOf(int error) { return error == ENOMEM ? kDibNoMemory : kDibCannotWrite; }

bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Owns the file being written until it has been renamed into place.
class PendingFile {
public:
    ~PendingFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    // A new file, O_EXCL, in the folder of `target`; its mode follows the umask.
    bool create(const std::string& target) {
        size_t slash = target.rfind('/');
        std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        std::random_device seed;
        std::mt19937 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = folder + "." + base + "." + std::to_string(random() % 1000000u) + ".part";
            fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd_ >= 0) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int fd() const { return fd_; }
    bool finish() {
        if (::fsync(fd_) != 0) return false;
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    bool renameTo(const std::string& target) {
        if (::rename(name_.c_str(), target.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

private:
    int fd_ = -1;
    std::string name_;
};

// So that the rename itself survives a crash; a failure here loses nothing.
void syncFolderOf(const std::string& target) {
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

DWORD saveFrame(const std::string& path, int width, int height, std::span<const uint8_t> rows) {
    size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    if (path.empty() || width <= 0 || height <= 0 || rows.size() != stride * size_t(height) ||
        rows.size() > 0x7FFFFFFFu - kHeadersSize)
        return kDibBadParameters;
    if (path.back() == '/') return kDibCannotWrite;

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = DWORD(kHeadersSize + rows.size());
    file.bfOffBits = kHeadersSize;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = DWORD(rows.size());
    info.biXPelsPerMeter = kPelsPerMeter;
    info.biYPelsPerMeter = kPelsPerMeter;

    PendingFile pending;
    if (!pending.create(path)) return codeOf(errno);
    if (!writeAll(pending.fd(), &file, sizeof file) || !writeAll(pending.fd(), &info, sizeof info) ||
        !writeAll(pending.fd(), rows.data(), rows.size()) || !pending.finish())
        return codeOf(errno);
    if (!pending.renameTo(path)) return codeOf(errno);
    syncFolderOf(path);
    return 0;
}

}  // namespace drivers::video
