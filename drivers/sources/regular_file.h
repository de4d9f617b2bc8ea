// A source's file opened only when it is a regular file: a FIFO blocks the open
// until a writer comes, a device may never end, and a directory is no picture.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace drivers::sources {

class RegularFile {
public:
    // Opens `path` for reading; not open(), with the path and the reason in `why`,
    // when it cannot be opened or is anything but a regular file.
    RegularFile(const std::string& path, std::string* why);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool open() const { return fd_ >= 0; }
    // The size when it was opened.
    uint64_t size() const { return size_; }
    // Up to `bytes` into `into`; fewer only at the end of the file. -1 on a read error.
    long read(void* into, size_t bytes);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// "a directory", "a FIFO", "a character device", "a block device", "a socket" or
// "not a file" for a mode that is not a regular file's.
const char* kindOfFile(mode_t mode);

}  // namespace drivers::sources
