#include "prepared_space.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "qm5/replace_file.h"

namespace qm5 {
namespace {

// One prepared file at a time, filled by its own thread.
struct PreparedSpace {
    std::mutex lock;
    std::thread filler;
    int fd = -1;  // written by the filler, read after it is joined
    dev_t device = 0;
    size_t bytes = 0;

    // Called with the lock held.
    int take() {
        if (filler.joinable()) filler.join();
        bytes = 0;
        return std::exchange(fd, -1);
    }

    ~PreparedSpace() {
        std::lock_guard guard(lock);
        if (int unused = take(); unused >= 0) ::close(unused);
    }
};

PreparedSpace& prepared() {
    static PreparedSpace instance;
    return instance;
}

}  // namespace

void prepareReplacement(const std::filesystem::path& folder, size_t bytes) {
    struct statfs kind;
    struct stat info;
    if (bytes == 0 || ::statfs(folder.c_str(), &kind) != 0 || kind.f_type != TMPFS_MAGIC ||
        ::stat(folder.c_str(), &info) != 0)
        return;
    PreparedSpace& space = prepared();
    std::lock_guard guard(space.lock);
    // Asked again for the same (a device measured, then opened to capture): it stays.
    if (space.bytes == bytes && space.device == info.st_dev) return;
    if (int unused = space.take(); unused >= 0) ::close(unused);
    try {
        space.filler = std::thread([&space, folder = folder.string(), bytes] {
            // Mode as ReplacementFile's own files have it: the umask decides.
            int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd >= 0 && ::fallocate(fd, 0, 0, off_t(bytes)) != 0) {
                ::close(fd);
                fd = -1;
            }
            space.fd = fd;
        });
    } catch (const std::system_error&) {
        return;  // no thread to spare: the write allocates its pages itself
    }
    space.device = info.st_dev;
    space.bytes = bytes;
}

namespace detail {

int takePreparedFile(dev_t device, size_t bytes) {
    PreparedSpace& space = prepared();
    std::lock_guard guard(space.lock);
    if (space.bytes == 0 || space.bytes != bytes || space.device != device) return -1;
    return space.take();
}

}  // namespace detail
}  // namespace qm5
