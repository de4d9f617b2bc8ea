#include "qm5/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "qm5/quoted_name.h"

namespace qm5 {
namespace {

namespace fs = std::filesystem;

// Bounds both the link and the create loop; a round is repeated only when the name was taken
// (EEXIST), other errors end the loop at once.
constexpr int kNameAttempts = 100;

ReplaceResult failed(ReplaceResult::Step step, int error) { return ReplaceResult{step, error}; }

struct InjectedFault {
    int countdown = 0;
    bool repeat = false;
    bool firing = false;
    int calls = 0;
};

struct InjectedFaults {
    std::mutex lock;
    std::array<InjectedFault, size_t(testing::ReplaceStep::Count)> steps;
};

InjectedFaults& injectedFaults() {
    static InjectedFaults instance;
    return instance;
}

// Counts one call of the step; true when a test wants this one to fail.
bool injected(testing::ReplaceStep step) {
    std::lock_guard guard(injectedFaults().lock);
    InjectedFault& fault = injectedFaults().steps[size_t(step)];
    ++fault.calls;
    if (fault.firing) return true;
    // Armed with 3, the first two calls lower the countdown to 2 and 1 and pass, the third reaches
    // 0 and fails. Unarmed, the countdown stays at 0 and is never lowered. With repeat set, firing
    // makes later calls fail before they get here.
    if (fault.countdown <= 0 || --fault.countdown != 0) return false;
    fault.firing = fault.repeat;
    return true;
}

// A bare name such as "a.png" has an empty parent path, which stat and open would reject, so "."
// stands in for it.
fs::path folderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// So that the rename itself survives a crash; a failure here loses nothing.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A new name beside the target at each call, unlikely to be another
// process's at the same moment; the exclusive create (or link) skips one that is.
fs::path temporaryNameFor(const fs::path& target) {
    static std::atomic<uint32_t> calls{0};
    const uint64_t mix = uint64_t(::getpid()) * 2654435761u + uint64_t(calls.fetch_add(1)) * 40503u +
                         uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    // The name has to lie in the target's own folder, since a rename cannot cross file systems.
    // Six digits at most can collide, which the callers' retry loops absorb.
    return target.parent_path() / ("." + target.filename().string() + "." + std::to_string(mix % 1000000u) + ".part");
}

const char* kindOf(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR: return "a folder";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    default: return "something else";
    }
}

}  // namespace

// A target that cannot be examined, or a link leading nowhere, passes here, and later steps report
// what goes wrong. A link to a regular file passes too; the rename then replaces the link itself,
// not the file it points to.
ReplaceResult checkReplaceable(const fs::path& target) {
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0) return {};
    if (S_ISLNK(info.st_mode) && ::stat(target.c_str(), &info) != 0) return {};
    if (S_ISREG(info.st_mode)) return {};
    return ReplaceResult{ReplaceResult::Step::Target, S_ISDIR(info.st_mode) ? EISDIR : EEXIST, kindOf(info.st_mode)};
}

std::string ReplaceResult::reason(const fs::path& target) const {
    std::string why = std::strerror(error);
    switch (failedAt) {
    case Step::None: return {};
    case Step::Target: return quotedName(target.string()) + " is " + targetKind + ", not a regular file";
    case Step::Create:
        if (error == EEXIST) return "cannot find a free temporary name beside " + quotedName(target.string());
        return "cannot create a file in " + quotedName(folderOf(target).string()) + ": " + why;
    case Step::Write:
    case Step::Commit: break;
    }
    return "cannot write " + quotedName(target.string()) + ": " + why;
}

ReplacementFile::~ReplacementFile() { discard(); }

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, {});
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void ReplacementFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

ReplaceResult ReplacementFile::create(const fs::path& target) {
    discard();
    // A name without a file part ("", "folder/") can only be a folder.
    if (!target.has_filename()) return failed(ReplaceResult::Step::Create, target.empty() ? ENOENT : EISDIR);
    if (ReplaceResult refused = checkReplaceable(target); !refused) return refused;
    target_ = target;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fs::path name = temporaryNameFor(target);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ >= 0) {
            temporary_ = std::move(name);
            return {};
        }
        if (errno != EEXIST) return failed(ReplaceResult::Step::Create, errno);
    }
    return failed(ReplaceResult::Step::Create, EEXIST);
}

ReplaceResult ReplacementFile::write(std::span<const uint8_t> bytes) { return write(bytes, {}); }

ReplaceResult ReplacementFile::write(std::span<const uint8_t> first, std::span<const uint8_t> second) {
    if (fd_ < 0) return failed(ReplaceResult::Step::Write, EBADF);
    if (injected(testing::ReplaceStep::Write)) return failed(ReplaceResult::Step::Write, ENOSPC);
    // A write of hundreds of megabytes at once took the kernel two to four
    // times as long as the same bytes a megabyte at a time.
    constexpr size_t kLargestWrite = size_t(1) << 20;
    while (!first.empty() || !second.empty()) {
        const size_t fromFirst = std::min(first.size(), kLargestWrite);
        const size_t fromSecond = std::min(second.size(), kLargestWrite - fromFirst);
        iovec pieces[2] = {{const_cast<uint8_t*>(first.data()), fromFirst},
                           {const_cast<uint8_t*>(second.data()), fromSecond}};
        ssize_t n = ::writev(fd_, pieces, 2);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(ReplaceResult::Step::Write, errno);
        if (n == 0) return failed(ReplaceResult::Step::Write, ENOSPC);
        const size_t written = size_t(n), ofFirst = std::min(fromFirst, written);
        first = first.subspan(ofFirst);
        second = second.subspan(written - ofFirst);
    }
    return {};
}

ReplaceResult ReplacementFile::commit(Durability durability) {
    const bool durable = durability == Durability::Durable;
    if (fd_ < 0) return failed(ReplaceResult::Step::Commit, EBADF);
    // Injected unsynced too: a close can still report a write the disk refused.
    if (injected(testing::ReplaceStep::Sync)) return failed(ReplaceResult::Step::Commit, ENOSPC);
    if (durable && ::fsync(fd_) != 0) return failed(ReplaceResult::Step::Commit, errno);
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return failed(ReplaceResult::Step::Commit, errno);
    if (injected(testing::ReplaceStep::Rename)) return failed(ReplaceResult::Step::Commit, ENOSPC);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return failed(ReplaceResult::Step::Commit, errno);
    temporary_.clear();
    if (durable) syncFolder(folderOf(target_));
    return {};
}

// Each step runs only if the one before succeeded, and on failure the local object's destructor
// removes the temporary file.
ReplaceResult replaceFile(const fs::path& target, std::span<const uint8_t> bytes) {
    ReplacementFile file;
    ReplaceResult result = file.create(target);
    if (result) result = file.write(bytes);
    if (result) result = file.commit();
    return result;
}

namespace testing {

// Arming also restarts the step's call count, so nth counts from here; 0 leaves the step unarmed.
void armReplaceFault(ReplaceStep step, int nth, bool fromThenOn) {
    std::lock_guard guard(injectedFaults().lock);
    injectedFaults().steps[size_t(step)] = InjectedFault{nth, fromThenOn, false, 0};
}

int replaceStepCalls(ReplaceStep step) {
    std::lock_guard guard(injectedFaults().lock);
    return injectedFaults().steps[size_t(step)].calls;
}

void resetReplaceFaults() {
    std::lock_guard guard(injectedFaults().lock);
    injectedFaults().steps.fill(InjectedFault{});
}

}  // namespace testing

}  // namespace qm5
