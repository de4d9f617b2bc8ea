/*
 * Takes a path only when it is a regular file both by name before the open and by descriptor after
 * it, then reads it in a loop that makes up short reads. A refused path leaves the descriptor at
 * -1, which open() reports, so that is asked before read(). The object owns the descriptor until
 * its destructor closes it.
 */
#include "sources/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qm5/quoted_name.h"

namespace drivers::sources {

const char* kindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

RegularFile::RegularFile(const std::string& path, std::string* why) {
    auto refuse = [&](const std::string& reason) { *why = qm5::quotedName(path) + ": " + reason; };
    // Looked at before the open, which a device node may answer by starting up.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        refuse(std::string("cannot be opened: ") + std::strerror(errno));
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        refuse(std::string("not a regular file (") + kindOfFile(info.st_mode) + ")");
        return;
    }
    // Non-blocking, and looked at again: it may have been replaced by a FIFO in between.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        refuse(std::string("cannot be opened: ") + std::strerror(errno));
        return;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        refuse(std::string("not a regular file (") + kindOfFile(info.st_mode) + ")");
        return;
    }
    // Set only after both checks, since open() and the destructor go by fd_ alone.
    fd_ = fd;
    size_ = uint64_t(info.st_size);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

// One ::read may bring fewer bytes than asked, so each goes on from `done`: 8 asked of a 5-byte
// file brings 5, then 0, and returns 5.
long RegularFile::read(void* into, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        ssize_t got = ::read(fd_, static_cast<char*>(into) + done, bytes - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += size_t(got);
    }
    return long(done);
}

}  // namespace drivers::sources
