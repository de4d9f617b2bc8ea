// Files: DOS-style handles over host file descriptors.
//
// Handles are small numbers from 5 up, the lowest free one first, as DOS gave
// them out (0 to 4 were the standard devices). Paths are host paths. Reads loop
// until the count or the end of the file, so a short count always means the end
// of the file (or an injected short read), never an interrupted system call.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "kernel/injected_faults.h"
#include "kernel/temp_claims.h"
#include "kernel/read_ahead.h"
#include "kernel/trace.h"
#include "win16/testing.h"

namespace {

constexpr HFILE kFirstHandle = 5;
constexpr int kHandleCount = 250;  // 5..254, the most SetHandleCount ever allowed

// DOS error codes, as OFSTRUCT.nErrCode reports them.
constexpr WORD kFileNotFound = 2;
constexpr WORD kPathNotFound = 3;
constexpr WORD kTooManyOpenFiles = 4;
constexpr WORD kAccessDenied = 5;
constexpr WORD kInvalidAccess = 12;
constexpr WORD kGeneralFailure = 31;

struct OpenedFile {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;  // only these read ahead
    win16::kernel::ReadAhead ahead;
};

// An entry changes only under the table's lock and its own, so either one is
// enough to read it.
struct FileTable {
    std::mutex lock;
    std::array<OpenedFile, kHandleCount> entries;  // handle - 5
    std::array<std::mutex, kHandleCount> entryLocks;

    std::optional<HFILE> add(int fd, const struct stat& info) {
        for (int i = 0; i < kHandleCount; ++i) {
            if (entries[i].fd < 0) {
                std::lock_guard entryGuard(entryLocks[i]);
                entries[i] = OpenedFile{fd, info.st_dev, info.st_ino, S_ISREG(info.st_mode), {}};
                return HFILE(kFirstHandle + i);
            }
        }
        return std::nullopt;
    }
    OpenedFile* slot(HFILE file) {
        int i = file - kFirstHandle;
        if (i < 0 || i >= kHandleCount || entries[i].fd < 0) return nullptr;
        return &entries[i];
    }
    std::mutex& lockOf(const OpenedFile& entry) { return entryLocks[size_t(&entry - entries.data())]; }
};

// Constant-initialised: every read asks for it, and a guard on each would cost.
constinit FileTable fileTable;

FileTable& files() { return fileTable; }

// The open file behind a handle, or null with a trace line. The caller holds
// the table's lock, and the entry's own while it uses the entry.
OpenedFile* openedFile(HFILE file, const char* caller) {
    if (OpenedFile* opened = files().slot(file)) return opened;
    win16::trace(std::string(caller) + ": " + std::to_string(file) + " is not an open file handle");
    return nullptr;
}

// A read of `count` bytes (at least one) that the handle's read-ahead holds
// whole, done under the entry's lock alone; false when it takes the full path,
// a read cut short by a test among them.
inline bool readBuffered(HFILE file, void* buffer, uint64_t count) {
    const int i = file - kFirstHandle;
    if (i < 0 || i >= kHandleCount || !buffer || win16::kernel::fileReadCutArmed.load(std::memory_order_acquire))
        return false;
    std::lock_guard entryGuard(files().entryLocks[size_t(i)]);
    OpenedFile& opened = files().entries[size_t(i)];
    return opened.fd >= 0 && opened.regular && opened.ahead.takeBuffered(buffer, count);
}

bool directoryExists(const std::filesystem::path& path) {
    struct stat info;
    return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

WORD dosError(int error, const std::filesystem::path& path) {
    switch (error) {
    case ENOENT: return directoryExists(path.parent_path()) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kAccessDenied;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    default: return kGeneralFailure;
    }
}

std::filesystem::path fullPath(const char* fileName) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(fileName, error);
    return error ? std::filesystem::path(fileName) : path.lexically_normal();
}

void describe(OFSTRUCT& info, const std::string& path) {
    info.cBytes = sizeof(OFSTRUCT);
    info.fFixedDisk = 1;
    info.nErrCode = 0;
    std::memset(info.reserved, 0, sizeof info.reserved);
    size_t n = std::min(path.size(), sizeof info.szPathName - 1);
    std::memcpy(info.szPathName, path.data(), n);
    info.szPathName[n] = '\0';
}

HFILE failOpen(OFSTRUCT& info, WORD code, const std::string& what) {
    info.nErrCode = code;
    win16::trace("OpenFile: " + what + " (DOS error " + std::to_string(code) + ")");
    return HFILE_ERROR;
}

// Opens a host file that must not be a directory: DOS could not open one either.
int openRegular(const char* path, int flags, int& error, struct stat& info) {
    int fd;
    do fd = open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        error = EISDIR;
        return -1;
    }
    return fd;
}

// Reads until `count` bytes or the end of the file; -1 only when nothing could
// be read at all.
int64_t readFully(int fd, void* buffer, uint64_t count, const char* caller) {
    auto bytes = static_cast<char*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        ssize_t n = read(fd, bytes + done, std::min<uint64_t>(count - done, SSIZE_MAX));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            win16::trace(std::string(caller) + ": " + std::strerror(errno));
            return done > 0 ? int64_t(done) : -1;
        }
        if (n == 0) break;
        done += uint64_t(n);
    }
    return int64_t(done);
}

int64_t readFile(OpenedFile& file, void* buffer, uint64_t count, const char* caller) {
    if (auto limit = win16::kernel::injectedReadLimit()) count = std::min<uint64_t>(count, *limit);
    return file.regular ? file.ahead.read(file.fd, buffer, count, caller) : readFully(file.fd, buffer, count, caller);
}

// Every read that readBuffered does not answer, the refused among them; kept
// out of line so that the reads it does answer pay nothing for this one.
[[gnu::noinline]] int64_t readUnderTableLock(HFILE file, void* buffer, int64_t count, const char* caller) {
    std::lock_guard guard(files().lock);
    OpenedFile* opened = openedFile(file, caller);
    if (!opened || count < 0 || (!buffer && count > 0)) return -1;
    std::lock_guard entryGuard(files().lockOf(*opened));
    return readFile(*opened, buffer, uint64_t(count), caller);
}

// Another handle's read-ahead of the file just written would hand out what the
// file held before.
void forgetReadAheadOf(const OpenedFile& written) {
    for (OpenedFile& other : files().entries) {
        if (other.fd >= 0 && &other != &written && other.device == written.device && other.inode == written.inode) {
            std::lock_guard entryGuard(files().lockOf(other));
            other.ahead.settle(other.fd);
        }
    }
}

int64_t writeFully(int fd, const void* buffer, uint64_t count) {
    auto bytes = static_cast<const char*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, bytes + done, std::min<uint64_t>(count - done, SSIZE_MAX));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            win16::trace(std::string("_lwrite: ") + std::strerror(n < 0 ? errno : EIO));
            return done > 0 ? int64_t(done) : -1;
        }
        done += uint64_t(n);
    }
    return int64_t(done);
}

}  // namespace

extern "C" HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style) {
    if (!info) {
        win16::trace("OpenFile: no OFSTRUCT given");
        return HFILE_ERROR;
    }
    // The system calls take the name as given; the full path is only reported,
    // since a lexically tidied path can differ from the given one over symlinks.
    std::string given = fileName ? fileName : "";
    describe(*info, fullPath(given.c_str()).string());
    if (given.empty()) return failOpen(*info, kFileNotFound, "no file name given");
    std::filesystem::path path(given);

    if (style & OF_PARSE) return 0;
    if (style & OF_DELETE) {
        if (win16::kernel::injectedFailure(win16::testing::FaultPoint::FileDelete))
            return failOpen(*info, kAccessDenied, given + ": cannot delete: failure injected by a test");
        const bool deleted = unlink(path.c_str()) == 0;
        const int error = errno;
        if (deleted || error == ENOENT) win16::kernel::releaseTempName(given);
        if (!deleted) return failOpen(*info, dosError(error, path), given + ": cannot delete: " + std::strerror(error));
        return 1;
    }

    int flags;
    switch (style & 3) {
    case OF_READ: flags = O_RDONLY; break;
    case OF_WRITE: flags = O_WRONLY; break;
    case OF_READWRITE: flags = O_RDWR; break;
    default: return failOpen(*info, kInvalidAccess, given + ": invalid access mode");
    }
    // DOS created files for reading and writing, whatever access was asked for.
    if (style & OF_CREATE) flags = (flags == O_WRONLY ? O_WRONLY : O_RDWR) | O_CREAT | O_TRUNC;
    if (style & OF_EXIST) flags = O_RDONLY;

    if (win16::kernel::injectedFailure(win16::testing::FaultPoint::OpenFile))
        return failOpen(*info, kGeneralFailure, given + ": failure injected by a test");
    int error = 0;
    struct stat opened;
    int fd = openRegular(path.c_str(), flags, error, opened);
    if (fd < 0) return failOpen(*info, dosError(error, path), given + ": " + std::strerror(error));
    if (style & OF_EXIST) {
        close(fd);
        return 1;
    }

    std::lock_guard guard(files().lock);
    auto handle = files().add(fd, opened);
    if (!handle) {
        close(fd);
        return failOpen(*info, kTooManyOpenFiles, given + ": all file handles are in use");
    }
    return *handle;
}

extern "C" UINT _lread(HFILE file, void* buffer, UINT count) {
    if (count > 0 && readBuffered(file, buffer, count)) return count;
    int64_t n = readUnderTableLock(file, buffer, count, "_lread");
    return n < 0 ? UINT(HFILE_ERROR) : UINT(n);
}

extern "C" LONG _hread(HFILE file, void* buffer, LONG count) {
    if (count > 0 && readBuffered(file, buffer, uint64_t(count))) return count;
    int64_t n = readUnderTableLock(file, buffer, count, "_hread");
    return n < 0 ? HFILE_ERROR : LONG(n);
}

extern "C" UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    std::lock_guard guard(files().lock);
    OpenedFile* opened = openedFile(file, "_lwrite");
    if (!opened || (!buffer && count > 0)) return UINT(HFILE_ERROR);
    std::lock_guard entryGuard(files().lockOf(*opened));
    if (win16::kernel::injectedFailure(win16::testing::FaultPoint::FileWrite)) {
        win16::kernel::traceInjectedFailure("_lwrite");
        return UINT(HFILE_ERROR);
    }
    if (!opened->ahead.settle(opened->fd)) {
        win16::trace(std::string("_lwrite: ") + std::strerror(errno));
        return UINT(HFILE_ERROR);
    }
    opened->ahead.forget();
    forgetReadAheadOf(*opened);
    int64_t n = writeFully(opened->fd, buffer, count);
    return n < 0 ? UINT(HFILE_ERROR) : UINT(n);
}

extern "C" LONG _llseek(HFILE file, LONG offset, int origin) {
    std::lock_guard guard(files().lock);
    OpenedFile* opened = openedFile(file, "_llseek");
    if (!opened) return HFILE_ERROR;
    std::lock_guard entryGuard(files().lockOf(*opened));
    if (win16::kernel::injectedFailure(win16::testing::FaultPoint::FileSeek)) {
        win16::kernel::traceInjectedFailure("_llseek");
        return HFILE_ERROR;
    }
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) {
        win16::trace("_llseek: origin " + std::to_string(origin) + " is not 0, 1 or 2");
        return HFILE_ERROR;
    }
    if (origin != 2)
        if (auto within = opened->ahead.seekWithin(offset, origin == 1); within && *within <= INT32_MAX)
            return LONG(*within);
    if (!opened->ahead.settle(opened->fd)) {
        win16::trace(std::string("_llseek: ") + std::strerror(errno));
        return HFILE_ERROR;
    }
    opened->ahead.forget();
    off_t position = lseek(opened->fd, offset, whence[origin]);
    if (position < 0 || position > INT32_MAX) {
        win16::trace(position < 0 ? std::string("_llseek: ") + std::strerror(errno)
                                  : std::string("_llseek: position beyond 2 GiB"));
        return HFILE_ERROR;
    }
    return LONG(position);
}

extern "C" HFILE _lclose(HFILE file) {
    int fd;
    {
        std::lock_guard guard(files().lock);
        OpenedFile* slot = files().slot(file);
        if (!slot) {
            win16::trace("_lclose: " + std::to_string(file) + " is not an open file handle");
            return HFILE_ERROR;
        }
        std::lock_guard entryGuard(files().lockOf(*slot));
        fd = slot->fd;
        *slot = OpenedFile{};
    }
    // Linux releases the descriptor even when close reports an error, so a
    // retry could close someone else's.
    const bool closed = close(fd) == 0;
    if (win16::kernel::injectedFailure(win16::testing::FaultPoint::FileClose)) {
        win16::kernel::traceInjectedFailure("_lclose");
        return HFILE_ERROR;
    }
    return closed ? 0 : HFILE_ERROR;
}

namespace win16::testing {
int openFiles() {
    std::lock_guard guard(files().lock);
    int n = 0;
    for (const OpenedFile& opened : files().entries) n += opened.fd >= 0;
    return n;
}
}  // namespace win16::testing
