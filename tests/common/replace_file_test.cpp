#include "qm5/replace_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qm5::ReplaceResult;
using Step = qm5::ReplaceResult::Step;

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Gives each test an empty folder and removes it afterwards, including when an assertion ended the
// test early.
class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char pattern[] = "/tmp/qm5-replace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // One test takes the write permission from this folder, and without it nothing left inside
        // could be deleted. In the other tests it does not exist, hence the ignored error.
        fs::permissions(folder / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }
    std::string read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Sorted because directory order is unspecified. Comparing the full list is what reveals a
    // temporary file left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    fs::path folder;
};

TEST_F(ReplaceFile, WritesTheBytesWithTheModeTheUmaskGives) {
    ASSERT_TRUE(qm5::replaceFile(folder / "new.bin", bytesOf("fresh")));
    EXPECT_EQ(read(folder / "new.bin"), "fresh");
    struct stat info;
    ASSERT_EQ(stat((folder / "new.bin").c_str(), &info), 0);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // expected mode is 0666 & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
    EXPECT_EQ(names(), std::vector<std::string>{"new.bin"});
}

TEST_F(ReplaceFile, ReplacesAnOlderFileWhole) {
    // The older content is far longer than the new, so writing over it in place without cutting
    // would leave a tail of x's.
    std::ofstream(folder / "f.bin") << std::string(5000, 'x');
    ASSERT_TRUE(qm5::replaceFile(folder / "f.bin", bytesOf("short")));
    EXPECT_EQ(read(folder / "f.bin"), "short");
}

TEST_F(ReplaceFile, AnUnsyncedCommitStillReplacesWholeAndLeavesNothingElse) {
    std::ofstream(folder / "f.bin") << std::string(5000, 'x');
    qm5::ReplacementFile file;
    ASSERT_TRUE(file.create(folder / "f.bin"));
    ASSERT_TRUE(file.write(bytesOf("hand-over")));
    // The write alone must not reach the target; until the commit a reader still gets the old 5000
    // bytes.
    EXPECT_EQ(read(folder / "f.bin"), std::string(5000, 'x'));
    ASSERT_TRUE(file.commit(qm5::ReplacementFile::Durability::Unsynced));
    EXPECT_EQ(read(folder / "f.bin"), "hand-over");
    EXPECT_EQ(names(), std::vector<std::string>{"f.bin"});
}

// Large pieces go out in several system calls: the bytes must still follow
// each other, whichever piece is the large one and wherever a call ends.
TEST_F(ReplaceFile, TwoPiecesInOneWriteFollowEachOther) {
    auto counting = [](size_t size, int from) {
        std::string s(size, '\0');
        // The values repeat only after 251 bytes, which does not divide any power of two, so a
        // block lost, doubled or moved by such a size changes the content. `from` makes the two
        // pieces start differently.
        for (size_t i = 0; i < size; ++i) s[i] = char((i * 7 + size_t(from)) % 251);
        return s;
    };
    const std::pair<std::string, std::string> cases[] = {
        {"head:", counting(3 << 20, 1)},
        {counting((1 << 20) + 3, 2), counting((5 << 19) + 1, 3)},
        {counting(1 << 20, 4), ""},
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(std::to_string(first.size()) + " + " + std::to_string(second.size()));
        qm5::ReplacementFile file;
        ASSERT_TRUE(file.create(folder / "f.bin"));
        ASSERT_TRUE(file.write(bytesOf(first), bytesOf(second)));
        // A second write must append to the first, and an empty first piece must not disturb the
        // one after it.
        ASSERT_TRUE(file.write({}, bytesOf(":tail")));
        ASSERT_TRUE(file.commit());
        // Compared as a bool so that a mismatch does not print megabytes.
        EXPECT_TRUE(read(folder / "f.bin") == first + second + ":tail");
    }
}

TEST_F(ReplaceFile, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
    std::ofstream(folder / "precious.txt") << "keep me";
    fs::create_symlink(folder / "precious.txt", folder / "out.bin");
    ASSERT_TRUE(qm5::replaceFile(folder / "out.bin", bytesOf("new")));
    // The link itself has to give way to a regular file; had the write gone through it,
    // precious.txt would hold the new bytes.
    EXPECT_FALSE(fs::is_symlink(folder / "out.bin"));
    EXPECT_EQ(read(folder / "out.bin"), "new");
    EXPECT_EQ(read(folder / "precious.txt"), "keep me");
    EXPECT_EQ(names(), (std::vector<std::string>{"out.bin", "precious.txt"}));
}

TEST_F(ReplaceFile, FailuresSayWhichStepAndWhyAndLeaveNothing) {
    fs::create_directory(folder / "taken");
    fs::create_directory(folder / "locked");
    // Listing and entering stay allowed but creating an entry does not, which gives EACCES for an
    // ordinary user.
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Root passes permission checks, so the file would be created and the case is left out.
    const bool rootIgnoresPermissions = geteuid() == 0;
    // An existing folder given by name fails at Target, but the same kind of path with a trailing
    // slash has no file name and fails at Create, both with EISDIR. An empty path is reported as
    // the current folder, ".".
    struct Case {
        fs::path target;
        Step step;
        int error;
        std::string says;
    } cases[] = {
        {folder / "missing" / "f.bin", Step::Create, ENOENT, "cannot create a file in " + (folder / "missing").string()},
        {folder / "taken", Step::Target, EISDIR, (folder / "taken").string() + " is a folder, not a regular file"},
        {folder.string() + "/", Step::Create, EISDIR, "cannot create a file in"},
        {"", Step::Create, ENOENT, "cannot create a file in ."},
        {folder / "locked" / "f.bin", Step::Create, EACCES, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        if (c.error == EACCES && rootIgnoresPermissions) continue;
        ReplaceResult result = qm5::replaceFile(c.target, bytesOf("bytes"));
        EXPECT_FALSE(result);
        EXPECT_EQ(result.failedAt, c.step);
        EXPECT_EQ(result.error, c.error);
        EXPECT_NE(result.reason(c.target).find(c.says), std::string::npos) << result.reason(c.target);
        // Checked after each case, so a leftover is put down to the target that caused it. The two
        // names are the folders made above.
        EXPECT_EQ(names(), (std::vector<std::string>{"locked", "taken"}));
        EXPECT_TRUE(fs::is_empty(folder / "taken"));
    }
}

// What is already at the target and is no file of data stays as it is, even
// behind a symbolic link; nothing is made beside it.
TEST_F(ReplaceFile, RefusesAnythingButARegularFileAtTheTarget) {
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (folder / "socket").string();
    // sun_path is a small fixed array. Strictly less leaves room for the terminating zero that
    // strcpy adds.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket's name in the folder; it needs no listen call, and the
    // name outlasts the descriptor.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    fs::create_symlink("/dev/null", folder / "to-null");
    fs::create_symlink(folder / "fifo", folder / "to-fifo");
    const std::vector<std::string> before = names();
    struct Case {
        fs::path target;
        const char* kind;
    } cases[] = {
        {folder / "fifo", "a FIFO"},          {folder / "socket", "a socket"},
        {"/dev/null", "a character device"},  {folder / "to-null", "a character device"},
        {folder / "to-fifo", "a FIFO"},       {folder, "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // symlink_status does not follow links, so the comparison below also notices a link
        // replaced by what it pointed to.
        const fs::file_status status = fs::symlink_status(c.target);
        ReplaceResult result = qm5::replaceFile(c.target, bytesOf("bytes"));
        EXPECT_EQ(result.failedAt, Step::Target);
        // For a link the message gives the link's own path but the kind of what lies behind it:
        // to-fifo "is a FIFO".
        EXPECT_EQ(result.reason(c.target), c.target.string() + " is " + c.kind + ", not a regular file");
        EXPECT_EQ(fs::symlink_status(c.target).type(), status.type());
        EXPECT_EQ(names(), before);
    }
    close(listener);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A file size limit fails the write half-way, as a full disk does: the older
// file at the target must survive whole and nothing else may be left.
TEST_F(ReplaceFile, AWriteThatFailsHalfWayKeepsTheOlderFile) {
    std::ofstream(folder / "f.bin") << "older";
    std::vector<uint8_t> bytes(4096, 0x55);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered, which lets the process raise it again. Of the 4096 bytes 300
    // fit before the write fails.
    small.rlim_cur = 300;
    // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ReplaceResult result = qm5::replaceFile(folder / "f.bin", bytes);
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // may go to a file.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result.failedAt, Step::Write);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(read(folder / "f.bin"), "older");
    EXPECT_EQ(names(), std::vector<std::string>{"f.bin"});
}

// Several files can be written first and put in place together: until its
// commit a target is untouched, and a file given up leaves no trace.
TEST_F(ReplaceFile, NothingShowsBeforeTheCommitAndAnAbandonedFileVanishes) {
    std::ofstream(folder / "a.txt") << "old a";
    qm5::ReplacementFile a, b;
    // Two replacements are open in one folder at once, so their unfinished files must not share a
    // name.
    ASSERT_TRUE(a.create(folder / "a.txt"));
    ASSERT_TRUE(b.create(folder / "b.txt"));
    ASSERT_TRUE(a.write(bytesOf("new a")));
    ASSERT_TRUE(b.write(bytesOf("new b")));
    EXPECT_EQ(read(folder / "a.txt"), "old a");
    EXPECT_FALSE(fs::exists(folder / "b.txt"));
    ASSERT_TRUE(a.commit());
    EXPECT_EQ(read(folder / "a.txt"), "new a");
    {
        // The move hands over the unfinished file, so committing `b` has to fail. `moved` is not
        // committed either, and its destructor at the end of the block must delete the file before
        // the names are listed.
        qm5::ReplacementFile moved = std::move(b);
        EXPECT_FALSE(b.commit());
    }
    EXPECT_EQ(names(), std::vector<std::string>{"a.txt"});
}

}  // namespace
