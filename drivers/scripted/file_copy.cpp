// The scripted save: a verbatim copy, atomically in place.
#include "drivers/scripted/file_copy.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drivers::scripted {

namespace {

bool readAll(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += size_t(wrote);
    }
    return true;
}

}  // namespace

DWORD copyFile(const std::string& source, const std::string& target) {
    std::string bytes;
    struct stat info;
    if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !readAll(source, bytes)) return dibCannotFindFile;
    if (target.empty()) return dibCannotWrite;

    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return dibCannotWrite;
    bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes);
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return dibCannotWrite;
    }
    return 0;
}

}  // namespace drivers::scripted
