// The read-ahead behind one file handle: the module reads its bitmap a row at a
// time, and a system call per row cost more than the rows themselves.
//
// Invariant: while the buffer holds bytes, the descriptor's own position is
// that of the buffer's end, and the handle's position is `buffered()` bytes
// before it. settle() moves the descriptor back to the handle's position and
// empties the buffer; anything that moves the descriptor or writes through it
// settles first and calls forget() after. Only regular files read ahead: a
// pipe could not be moved back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace win16::kernel {

class ReadAhead {
public:
    // Bytes asked for at least this many at once go straight to the caller.
    // 256 KiB: a quarter of the system calls of 64 KiB for a row-by-row read,
    // and measured faster on a whole frame; a megabyte, which no longer stays
    // in a core's own cache between the kernel's copy and the rows', is slower.
    static constexpr size_t kCapacity = 256 * 1024;

    // Until `count` bytes or the end of the file; -1 only when nothing could be
    // read at all. `caller` names the service in a trace line.
    int64_t read(int fd, void* buffer, uint64_t count, const char* caller);
    // All `count` bytes (at least one) from what was read ahead, when it holds
    // them: a row-sized read most often is answered so, without a system call.
    // False, with nothing taken, otherwise.
    bool takeBuffered(void* buffer, uint64_t count) {
        if (count == 0 || count > buffered()) return false;
        std::memcpy(buffer, bytes_.get() + next_, size_t(count));
        next_ += size_t(count);
        return true;
    }
    // The position `offset` from the start of the file or from the handle's
    // position, when it lies within what was last read ahead; else nothing, and the
    // caller settles and seeks.
    std::optional<off_t> seekWithin(off_t offset, bool fromCurrent);
    // False, with errno, when the descriptor cannot be moved back.
    bool settle(int fd);
    // The descriptor was moved by someone else: its position is asked anew.
    void forget() { endPosition_.reset(); }

private:
    size_t buffered() const { return end_ - next_; }

    std::unique_ptr<char[]> bytes_;
    size_t next_ = 0;
    size_t end_ = 0;
    // The descriptor's position, which is that of bytes_[end_]; a file opens at 0.
    std::optional<off_t> endPosition_ = 0;
};

}  // namespace win16::kernel
