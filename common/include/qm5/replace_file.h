// A file's new content written beside it and renamed over it, so that a reader
// sees the whole old file or the whole new one, never a part, and a failure
// leaves nothing behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace qm5 {

// How a write went: at which step it failed and the errno it failed with.
// Target: something other than a regular file is already there (EISDIR for a
// folder, EEXIST for a device, FIFO or socket), and it is left as it is.
struct ReplaceResult {
    enum class Step { None, Target, Create, Write, Commit };
    Step failedAt = Step::None;
    int error = 0;
    const char* targetKind = nullptr;  // with Target: "a folder", "a FIFO", ...

    explicit operator bool() const { return failedAt == Step::None; }
    // "TARGET is a FIFO, not a regular file", "cannot create a file in FOLDER: ..."
    // or "cannot write TARGET: ...".
    std::string reason(const std::filesystem::path& target) const;
};

// Whether `target` may be replaced: nothing is there yet, or a regular file, or
// a symbolic link to one (or to nothing). A link to a device or FIFO counts as
// the device: whoever names /dev/stdout means the terminal, not a new file.
ReplaceResult checkReplaceable(const std::filesystem::path& target);

// The new content of one target, on its way. The temporary file is made with
// O_EXCL beside the target (so nobody else's file is taken over, and the rename
// stays within one file system), its mode follows the umask, and it is removed
// again unless commit() put it in place. Committing replaces a symbolic link at
// the target instead of writing through it.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&& other) noexcept;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    ReplaceResult create(const std::filesystem::path& target);
    ReplaceResult write(std::span<const uint8_t> bytes);
    // `first` and then `second` in one system call where the kernel takes
    // them whole, so a header needs no copy in front of the bytes it heads.
    ReplaceResult write(std::span<const uint8_t> first, std::span<const uint8_t> second);
    // Durable: the bytes reach the disk, then take the target's place, then the
    // folder's entry is synced too, so a crash leaves the old file or the new
    // one. Unsynced: the same rename, so readers still never see a part, but
    // nothing waits for the disk; for files deleted again before a crash could
    // matter, such as a driver's bitmap that its caller reads once and removes.
    enum class Durability { Durable, Unsynced };
    ReplaceResult commit(Durability durability = Durability::Durable);

private:
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
};

// The whole of `bytes` as the new content of `target`.
ReplaceResult replaceFile(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// The steps of a replacement a test can make fail as a full disk fails them
// (ENOSPC): the nth call from now, or the nth and every one after it. One table
// per program: the drivers and the host share it; the platform's own writer
// (screenshots) has its own.
namespace testing {
enum class ReplaceStep { Write, Sync, Rename, Count };
void armReplaceFault(ReplaceStep step, int nth, bool fromThenOn = false);
// The calls of `step` since it was last armed or reset, failed ones included.
int replaceStepCalls(ReplaceStep step);
void resetReplaceFaults();
}  // namespace testing

}  // namespace qm5
