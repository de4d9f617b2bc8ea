#include "kernel/temp_claims.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "kernel/trace.h"

namespace {

constexpr std::string_view kClaimedExtension = "TMP";
constexpr std::string_view kLockExtension = "LCK";

// "~QM5AB12.TMP" -> "~QM5AB12.": what every file of the claim begins with.
std::string stemOf(const std::string& name) { return name.substr(0, name.size() - 3); }

bool isLockName(const std::string& name) {
    return name.size() > 5 && name.front() == '~' && name.ends_with(std::string(".") + std::string(kLockExtension));
}

// Claims this process holds: the claimed name and the descriptor whose flock
// on the lock file says so. Closing the descriptor (here, or by the process
// ending) is what gives the claim up.
struct Claims {
    std::mutex lock;
    std::map<std::string, int> held;
};

Claims& claims() {
    static Claims instance;
    return instance;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

bool sameFile(int fd, const std::string& path) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// The lock file at `path`, opened and locked without waiting: its descriptor, or
// -1 with `error`. Whoever holds it, or a sweeper that removed it a moment ago
// (a lock on a removed file claims nothing), makes it EEXIST.
int takeLock(const std::string& path, int createFlags, int& error) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | createFlags, 0600);
    if (fd < 0) {
        error = errno == ELOOP ? EEXIST : errno;
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, path)) {
        close(fd);
        error = EEXIST;
        return -1;
    }
    return fd;
}

// A new lock file at `path` that is locked before it appears there: made
// unnamed in the folder, locked, then linked into place, which fails if the name
// is taken. -1 with `error`; EOPNOTSUPP when the file system cannot make an
// unnamed file or /proc is not there to link it through.
int createLockedUnnamed(const std::string& path, int& error) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = EOPNOTSUPP;
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(),
                                                     AT_SYMLINK_FOLLOW) != 0) {
        error = errno == EEXIST ? EEXIST : EOPNOTSUPP;
        close(fd);
        return -1;
    }
    return fd;
}

// The claim's lock file, new and locked. Where no unnamed file can be made it
// is created by name and locked at once; a sweeper that comes between finds no
// file of the claim yet and only removes the lock, which takeLock notices.
int createLock(const std::string& path, int& error) {
    int fd = createLockedUnnamed(path, error);
    if (fd >= 0 || error != EOPNOTSUPP) return fd;
    return takeLock(path, O_CREAT | O_EXCL, error);
}

void dropLock(const std::string& lockPath, int fd) {
    unlink(lockPath.c_str());
    close(fd);
}

std::string lockPathFor(const std::string& name) { return stemOf(name) + std::string(kLockExtension); }

// Whether any file of the claim on `name` is still there, the lock aside:
// while one is, the claim is kept, so that it is swept once this process ends
// rather than left to nobody.
bool claimHasFiles(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash);
    const std::string stem = stemOf(name.substr(slash == std::string::npos ? 0 : slash + 1));
    const std::string lock = stem + std::string(kLockExtension);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName != lock && (entryName.starts_with(stem) || entryName.starts_with("." + stem))) found = true;
    }
    closedir(dir);
    return found;
}

// A claim whose files are all gone, by OpenFile or otherwise, is given up, so
// a long-lived process does not pile up descriptors.
void dropVanishedClaims(std::map<std::string, int>& held) {
    for (auto it = held.begin(); it != held.end();) {
        if (claimHasFiles(it->first)) {
            ++it;
            continue;
        }
        dropLock(lockPathFor(it->first), it->second);
        it = held.erase(it);
    }
}

}  // namespace

namespace win16::kernel {

int claimTempName(const std::string& name) {
    if (!name.ends_with(kClaimedExtension)) return EINVAL;
    const std::string lockPath = lockPathFor(name);
    // The lock comes first: from the moment the name exists, a sweeper finds it claimed.
    int error = 0;
    int lockFd = createLock(lockPath, error);
    if (lockFd < 0) return error;
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        error = errno;
        dropLock(lockPath, lockFd);
        return error;
    }
    close(fd);
    std::lock_guard guard(claims().lock);
    dropVanishedClaims(claims().held);
    claims().held[name] = lockFd;
    return 0;
}

void releaseTempName(const std::string& name) {
    std::lock_guard guard(claims().lock);
    auto it = claims().held.find(name);
    if (it == claims().held.end() || claimHasFiles(name)) return;
    dropLock(lockPathFor(name), it->second);
    claims().held.erase(it);
}

void sweepLeftovers(const std::string& folder) {
    for (const std::string& lockName : namesIn(folder)) {
        if (!isLockName(lockName)) continue;
        const std::string lockPath = folder + "/" + lockName;
        int error = 0;
        int fd = takeLock(lockPath, 0, error);
        if (fd < 0) continue;
        // The claim's files as they are now that its run is known to be gone:
        // one listed before it ended could still have been writing new ones.
        // The claimed name goes last but for the lock, so a sweep cut short
        // still finds the claim next time.
        const std::string stem = stemOf(lockName);
        const std::string claimed = stem + std::string(kClaimedExtension);
        const std::string partial = "." + stem;
        for (const std::string& name : namesIn(folder)) {
            const bool ofTheClaim = name.starts_with(stem) || (name.starts_with(partial) && name.ends_with(".part"));
            if (ofTheClaim && name != lockName && name != claimed) unlink((folder + "/" + name).c_str());
        }
        unlink((folder + "/" + claimed).c_str());
        dropLock(lockPath, fd);
        trace("GetTempFileName: removed the files an ended run left as " + folder + "/" + stem + "*");
    }
}

}  // namespace win16::kernel
