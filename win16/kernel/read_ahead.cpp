/*
 * Serves reads on one descriptor through a buffer while tracking where the descriptor itself
 * stands. read() uses up the buffered bytes before it asks the kernel for more, and adds each
 * kernel read to endPosition_ instead of querying the position again. settle() drops the buffer
 * and moves the descriptor back over whatever was not consumed.
 */
#include "kernel/read_ahead.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "kernel/trace.h"

namespace win16::kernel {

namespace {

// Retries when a signal interrupts the call and caps the request at what the result type can
// express. It may return less than `count`; 0 is the end of the file.
ssize_t readOnce(int fd, void* buffer, uint64_t count) {
    ssize_t n;
    do n = ::read(fd, buffer, std::min<uint64_t>(count, SSIZE_MAX));
    while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

int64_t ReadAhead::read(int fd, void* buffer, uint64_t count, const char* caller) {
    auto to = static_cast<char*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        if (buffered() > 0) {
            const size_t n = size_t(std::min<uint64_t>(buffered(), count - done));
            std::memcpy(to + done, bytes_.get() + next_, n);
            next_ += n;
            done += n;
            continue;
        }
        if (!endPosition_) {
            off_t position = lseek(fd, 0, SEEK_CUR);
            if (position < 0) {
                win16::trace(std::string(caller) + ": " + std::strerror(errno));
                // Bytes already delivered take precedence over the error, so the caller gets a
                // short count rather than -1.
                return done > 0 ? int64_t(done) : -1;
            }
            endPosition_ = position;
        }
        // Decided on what is still missing: a request for 300000 bytes goes direct, but once 50000
        // came from the buffer the other 250000 are below kCapacity and refill it.
        const bool direct = count - done >= kCapacity;
        if (!direct && !bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(kCapacity);
        ssize_t n = direct ? readOnce(fd, to + done, count - done) : readOnce(fd, bytes_.get(), kCapacity);
        if (n < 0) {
            win16::trace(std::string(caller) + ": " + std::strerror(errno));
            return done > 0 ? int64_t(done) : -1;
        }
        if (n == 0) break;
        *endPosition_ += n;
        if (direct) {
            done += uint64_t(n);
        } else {
            next_ = 0;
            end_ = size_t(n);
        }
    }
    return int64_t(done);
}

std::optional<off_t> ReadAhead::seekWithin(off_t offset, bool fromCurrent) {
    if (end_ == 0 || !endPosition_) return std::nullopt;
    const off_t start = *endPosition_ - off_t(end_);
    const off_t target = fromCurrent ? *endPosition_ - off_t(buffered()) + offset : offset;
    if (target < start || target > *endPosition_) return std::nullopt;
    next_ = size_t(target - start);
    return target;
}

bool ReadAhead::settle(int fd) {
    const size_t unread = buffered();
    next_ = end_ = 0;
    if (unread == 0 || !endPosition_) return true;
    // With the descriptor at 262144 and 1000 bytes unread, the handle stands at 261144.
    const off_t position = *endPosition_ - off_t(unread);
    if (lseek(fd, position, SEEK_SET) != position) {
        endPosition_.reset();
        return false;
    }
    endPosition_ = position;
    return true;
}

}  // namespace win16::kernel
