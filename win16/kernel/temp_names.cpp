// GetTempFileName: unique names in the temporary folder.
//
// The folder is $TMP, else $TEMP, as DOS programs found it; without either, a
// folder of the user's own (privateFolder), since a shared folder such as /tmp
// would let another user plant a file or link under a predictable name. With unique number 0 the
// file is created exclusively, so a name that someone else holds is skipped, and
// claimed for as long as the process lives (temp_claims.h), so that what a
// killed run leaves behind is removed by the next one, and nothing else is.
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "kernel/injected_faults.h"
#include "kernel/temp_claims.h"
#include "kernel/trace.h"
#include "win16/mci_driver.h"
#include "win16/windows.h"

namespace {

constexpr size_t kLongestName = 255;
// The platform's own folder, whichever program runs on it.
constexpr const char* kPrivateFolder = "win16";

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// `folder`, made if missing; refused unless it is a real directory of the
// user's that nobody else may enter.
std::optional<std::string> checkedFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        win16::trace("GetTempFileName: cannot make " + folder + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0) {
        win16::trace("GetTempFileName: " + folder + ": " + std::strerror(errno));
        return std::nullopt;
    }
    const char* refusal = !S_ISDIR(info.st_mode)        ? "is not a directory"
                          : info.st_uid != geteuid()    ? "belongs to another user"
                          : (info.st_mode & 077) != 0   ? "is open to other users"
                                                        : nullptr;
    if (refusal) {
        win16::trace("GetTempFileName: refusing " + folder + ": it " + refusal);
        return std::nullopt;
    }
    return folder;
}

bool inMemory(const char* folder) {
    struct statfs info;
    return statfs(folder, &info) == 0 && info.f_type == TMPFS_MAGIC;
}

// The user's private folder: the session's runtime folder; without a session
// (a daemon, a login by su), one of the user's own in memory, since a capture's
// hand-over file lives only from the save to the end of the acquisition and
// writing it to a disk costs more than the rest of a small capture; without
// that, one in /tmp.
std::optional<std::string> privateFolder() {
    if (std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR"))
        return checkedFolder(*runtime + "/" + kPrivateFolder);
    const std::string own = "/" + std::string(kPrivateFolder) + "-" + std::to_string(geteuid());
    if (inMemory("/dev/shm"))
        if (std::optional<std::string> folder = checkedFolder("/dev/shm" + own)) return folder;
    return checkedFolder("/tmp" + own);
}

// The folder, and whether it is the private one: only there is every file the
// platform's own, so only there are ended runs' leftovers swept.
std::optional<std::string> namesFolder(bool& isPrivate) {
    std::optional<std::string> folder = environment("TMP");
    if (!folder) folder = environment("TEMP");
    isPrivate = !folder;
    if (!folder) return privateFolder();
    while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
    if (*folder == "/") folder->clear();
    return folder;
}

std::string nameFor(const std::string& folder, const std::string& prefix, UINT unique) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%04X.TMP", unsigned(unique));
    return folder + "/~" + prefix + tail;
}

// Successive calls start from successive numbers, so a process that keeps its
// names rarely collides with itself; the first start depends on time and pid so
// that two processes rarely start at the same number.
UINT nextNumber() {
    static std::atomic<unsigned> counter{unsigned(std::time(nullptr)) * 2654435761u ^ unsigned(getpid())};
    for (;;) {
        UINT number = UINT(counter.fetch_add(1));
        if (number != 0) return number;
    }
}

int fail(LPSTR out, const std::string& why) {
    out[0] = '\0';
    win16::trace("GetTempFileName: " + why);
    return 0;
}

}  // namespace

std::string win16::temporaryFolder() {
    bool isPrivate = false;
    return namesFolder(isPrivate).value_or(std::string());
}

// There are no drive letters here: every drive answers with the same folder.
extern "C" int GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (!tempFileName) {
        win16::trace("GetTempFileName: no buffer for the name");
        return 0;
    }
    std::string head(prefix ? prefix : "", prefix ? strnlen(prefix, 3) : 0);
    if (head.find('/') != std::string::npos) return fail(tempFileName, "prefix \"" + head + "\" holds a '/'");

    bool isPrivate = false;
    std::optional<std::string> folder = namesFolder(isPrivate);
    if (!folder) return fail(tempFileName, "no safe temporary folder");
    if (nameFor(*folder, head, 0).size() > kLongestName)
        return fail(tempFileName, "the name in " + *folder + " would exceed 255 characters");

    if (unique == 0 && win16::kernel::injectedFailure(win16::testing::FaultPoint::TempFileName))
        return fail(tempFileName, "failure injected by a test");
    if (unique != 0) {
        std::string name = nameFor(*folder, head, unique);
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return unique;
    }
    if (isPrivate) win16::kernel::sweepLeftovers(*folder);
    for (unsigned attempt = 0; attempt < 0xFFFF; ++attempt) {
        UINT number = nextNumber();
        std::string name = nameFor(*folder, head, number);
        int error = win16::kernel::claimTempName(name);
        if (error == 0) {
            std::memcpy(tempFileName, name.c_str(), name.size() + 1);
            return number;
        }
        if (error != EEXIST) return fail(tempFileName, "cannot create " + name + ": " + std::strerror(error));
    }
    return fail(tempFileName, "every name in " + *folder + " is taken");
}
