/*
 * Checks how GetTempFileName picks a folder and a number, creates the file and claims it, and how
 * it clears away what ended processes left in the private folder. The fixture unsets the variables
 * that steer the choice and gives each test a scratch folder, which the test then names through
 * TMP or XDG_RUNTIME_DIR. The later tests fork children, because a claim lasts as long as the
 * process that made it. Claims show as .LCK files beside the .TMP files, and deleting a name
 * through OpenFile ends its claim unless other files of that name remain.
 */
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "kernel_test.h"

namespace {

namespace fs = std::filesystem;

// Larger than the 256 bytes a name may take, so a write beyond them still lands inside the buffer,
// where a test can see it.
constexpr size_t kOut = 300;

// Each test chooses the environment; the original one comes back afterwards.
class TempNamesTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // An unset variable and an empty one are kept apart, so that each comes back as it
            // was. The value is copied because the pointer from getenv may not survive later
            // changes to the environment.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        // mkdtemp writes the name it chose over the X characters, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/win16-temp-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::memset(out_, 0x55, sizeof out_);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
        fs::remove_all(dir_);
        KernelTest::TearDown();
    }

    static constexpr const char* kVariables[] = {"TMP", "TEMP", "XDG_RUNTIME_DIR"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
    fs::path dir_;
    char out_[kOut];
};

// Pads to four upper-case digits, as the names do: 7 gives "0007".
std::string hex4(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", n);
    return text;
}

TEST_F(TempNamesTest, FolderComesFromTmpThenTempThenAPrivateOne) {
    // Without a session's runtime folder the private one is in memory where the system has it.
    struct statfs shm;
    // For user id 1000 this is /dev/shm/win16-1000, or /tmp/win16-1000 where /dev/shm is not a
    // tmpfs.
    const std::string withoutSession = std::string(statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC
                                                       ? "/dev/shm"
                                                       : "/tmp") +
                                       "/win16-" + std::to_string(geteuid());
    const std::string tmp = (dir_ / "tmp").string(), temp = (dir_ / "temp").string();
    const std::string tmpWithSlashes = tmp + "//";
    fs::create_directory(tmp);
    fs::create_directory(temp);
    struct Case {
        const char* tmp;
        const char* temp;
        const char* runtime;
        std::string folder;
    } cases[] = {
        {tmp.c_str(), temp.c_str(), nullptr, tmp},
        {"", temp.c_str(), nullptr, temp},
        {nullptr, temp.c_str(), nullptr, temp},
        {tmpWithSlashes.c_str(), nullptr, nullptr, tmp},
        {nullptr, nullptr, dir_.c_str(), (dir_ / "win16").string()},
        {nullptr, nullptr, nullptr, withoutSession},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // All three variables are set or unset for each case, so nothing carries over from the
        // case before.
        for (auto [name, value] : {std::pair{"TMP", c.tmp}, {"TEMP", c.temp}, {"XDG_RUNTIME_DIR", c.runtime}}) {
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        }
        // A number of 0 asks the call to choose one and create the file. The number it returns is
        // the one in the name, so 26 would give ~QM5001A.TMP.
        int number = GetTempFileName(0, "QM5", 0, out_);
        ASSERT_NE(number, 0);
        EXPECT_EQ(std::string(out_), c.folder + "/~QM5" + hex4(number) + ".TMP");

        struct stat st;
        ASSERT_EQ(stat(out_, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // lstat does not follow links, so a link in place of the folder would show its own mode
        // here.
        ASSERT_EQ(lstat(c.folder.c_str(), &st), 0);
        if (!c.tmp && !c.temp) {
            EXPECT_EQ(st.st_mode & 0777, 0700u) << "the private folder is the user's alone";
        }
        unlink(out_);
    }
}

// A number other than 0 is used as given and the call only composes the name: 0x1A2B becomes the
// digits 1A2B.
TEST_F(TempNamesTest, NamesTakeUpToThreePrefixCharacters) {
    setenv("TMP", dir_.c_str(), 1);
    struct Case {
        const char* prefix;
        const char* head;
    } cases[] = {{"QM5", "~QM5"}, {"ABCDEF", "~ABC"}, {"x", "~x"}, {"", "~"}, {nullptr, "~"}};
    for (const Case& c : cases) {
        int number = GetTempFileName(0, c.prefix, 0x1A2B, out_);
        EXPECT_EQ(number, 0x1A2B);
        EXPECT_EQ(std::string(out_), dir_.string() + "/" + c.head + "1A2B.TMP");
    }
    EXPECT_TRUE(fs::is_empty(dir_)) << "a given unique number creates nothing";
}

TEST_F(TempNamesTest, SuccessiveNamesDifferAndTakenOnesAreSkipped) {
    setenv("TMP", dir_.c_str(), 1);
    int first = GetTempFileName(0, "QM5", 0, out_);
    ASSERT_NE(first, 0);
    // After 0xFFFF comes 1, because 0 is the value that reports failure and asks for a choice.
    auto next = [](unsigned n) { return n == 0xFFFF ? 1u : n + 1; };

    // The next two numbers are held by someone else: a file and a planted link.
    char taken[kOut], planted[kOut];
    // With a number given, these calls create nothing and only tell which paths the next choices
    // would try.
    GetTempFileName(0, "QM5", next(first), taken);
    GetTempFileName(0, "QM5", next(next(first)), planted);
    std::ofstream(taken) << "keep me";
    const std::string target = (dir_ / "target").string();
    // The target does not exist, so a file created by following the link would appear there and be
    // caught by the last check.
    ASSERT_EQ(symlink(target.c_str(), planted), 0);

    char second[kOut];
    int number = GetTempFileName(0, "QM5", 0, second);
    // If the first number was 5, then 6 and 7 are held and the call has to arrive at 8.
    EXPECT_EQ(unsigned(number), next(next(next(first))));
    EXPECT_STRNE(second, out_);
    EXPECT_TRUE(fs::exists(out_));
    EXPECT_TRUE(fs::exists(second));
    std::ifstream in(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    EXPECT_FALSE(fs::exists(target)) << "the planted link was not followed";
}

TEST_F(TempNamesTest, AnUnsafePrivateFolderIsRefused) {
    const fs::path runtime = dir_ / "runtime";
    const fs::path real = dir_ / "real";
    fs::create_directory(runtime);
    fs::create_directory(real);
    chmod(real.c_str(), 0700);
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> plant;  // false: cannot be arranged here
        const char* reason;
    } cases[] = {
        {"a link to a folder", [&](const fs::path& p) { fs::create_directory_symlink(real, p); return true; },
         "is not a directory"},
        {"a folder others may enter",
         [](const fs::path& p) { return fs::create_directory(p) && chmod(p.c_str(), 0755) == 0; },
         "is open to other users"},
        {"a file", [](const fs::path& p) { return bool(std::ofstream(p) << "x"); }, "is not a directory"},
        {"another user's folder",
         [](const fs::path& p) {
             // Picks an id that differs from the current user's. Giving a folder away needs
             // privileges, so without them chown fails and the loop skips this case.
             uid_t other = geteuid() == 65534 ? 65533 : 65534;
             return fs::create_directory(p) && chown(p.c_str(), other, other) == 0;
         },
         "belongs to another user"},
    };
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the planted link this removes the link itself and leaves the folder it points to.
        fs::remove_all(runtime / "win16");
        if (!c.plant(runtime / "win16")) continue;
        wt::clearTrace();
        // The buffer is filled again so that the empty string found below must come from this call
        // and not from the previous case.
        std::memset(out_, 0x55, sizeof out_);
        EXPECT_EQ(GetTempFileName(0, "QM5", 0, out_), 0);
        EXPECT_EQ(out_[0], '\0');
        EXPECT_TRUE(traced(c.reason));
    }
    // Nothing may have been created through the link to this folder either.
    EXPECT_TRUE(fs::is_empty(real));
}

// The first folder has 1 + 241 = 242 characters, and with the 13 that follow the name is exactly
// 255 long. One more "f" makes 256, which fails and leaves an empty string. The folder need not
// exist, because a given number creates no file.
TEST_F(TempNamesTest, NamesLongerThan255CharactersFailAndNothingIsWrittenPast256Bytes) {
    // folder + "/~QM5" + 4 digits + ".TMP": 13 characters after the folder.
    const std::string fits = "/" + std::string(241, 'f');
    setenv("TMP", fits.c_str(), 1);
    EXPECT_EQ(GetTempFileName(0, "QM5", 7, out_), 7);
    EXPECT_EQ(std::strlen(out_), 255u);
    // Index 255 holds the terminator, so the untouched fill begins at 256.
    for (size_t i = 256; i < kOut; ++i) ASSERT_EQ(BYTE(out_[i]), 0x55) << i;

    setenv("TMP", (fits + "f").c_str(), 1);
    EXPECT_EQ(GetTempFileName(0, "QM5", 7, out_), 0);
    EXPECT_EQ(out_[0], '\0');
}

TEST_F(TempNamesTest, APrefixThatNamesAFolderIsRefused) {
    setenv("TMP", dir_.c_str(), 1);
    // The slash would make "~a" a folder within the path, so the call fails before it creates
    // anything.
    EXPECT_EQ(GetTempFileName(0, "a/b", 0, out_), 0);
    EXPECT_EQ(out_[0], '\0');
    EXPECT_TRUE(fs::is_empty(dir_));
}

// ---- what ended runs leave behind

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to make whole lists
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A run in a child process: it takes a name, makes what a capture makes beside
// it (the saved frame and a save on its way), says the name, then either ends
// at once or lives until told. Neither ever deletes anything.
struct ChildRun {
    pid_t pid = -1;
    int hold = -1;  // closing it ends a child that lives on
    std::string name;

    static ChildRun start(bool livesOn) {
        // The first pipe carries the name to the parent. Nothing is ever written to the second
        // one; the child just waits for its end of file.
        int named[2], held[2];
        EXPECT_EQ(pipe(named), 0);
        EXPECT_EQ(pipe(held), 0);
        ChildRun run;
        run.pid = fork();
        if (run.pid == 0) {
            close(named[0]);
            // If the child kept this write end open, its own read below would never see the end of
            // file.
            close(held[1]);
            char name[kOut];
            if (GetTempFileName(0, "QM5", 0, name) == 0) _exit(1);
            std::string bitmap = name;
            // The third character from the end is the T of "TMP", so the name now ends in ".BMP".
            bitmap[bitmap.size() - 3] = 'B';
            std::ofstream(bitmap) << "frame";
            const fs::path path(bitmap);
            std::ofstream(path.parent_path() / ("." + path.filename().string() + ".123456.part")) << "fra";
            (void)!write(named[1], name, std::strlen(name) + 1);
            char byte;
            // Blocks until the parent closes hold, which keeps the process and so its claim alive
            // until then.
            if (livesOn) (void)!read(held[0], &byte, 1);
            // _exit leaves at once, so the child does not go on to run the parent's tests or the
            // fixture's TearDown.
            _exit(0);
        }
        // With the parent's copy of the write end closed, a child that exits without a name makes
        // the read return 0 instead of blocking.
        close(named[1]);
        close(held[0]);
        char name[kOut] = {};
        // The child writes the name last, so its files are already there when this read returns.
        EXPECT_GT(read(named[0], name, sizeof name), 0);
        close(named[0]);
        run.name = name;
        run.hold = held[1];
        if (!livesOn) run.end();
        return run;
    }
    void end() {
        // The pipe has to be closed before the wait, or a child that lives on would never exit.
        // Both fields are reset, so ending a run twice does nothing.
        if (hold >= 0) close(hold);
        hold = -1;
        int status;
        if (pid > 0) waitpid(pid, &status, 0);
        pid = -1;
    }
    std::string stem() const { return fs::path(name).stem().string(); }
};

// The private folder holds nothing but the platform's files; of them only the
// claims whose process has ended are removed, with everything under their stem.
TEST_F(TempNamesTest, TheNextNameRemovesWhatEndedRunsLeftAndOnlyThat) {
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    const fs::path folder = dir_ / "win16";
    ChildRun alive = ChildRun::start(true);
    ChildRun ended = ChildRun::start(false);  // after the live one, whose name sweeps
    ASSERT_EQ(fs::path(ended.name).parent_path(), folder);
    const std::string aliveStem = alive.stem();
    const std::vector<std::string> aliveFiles = {"." + aliveStem + ".BMP.123456.part", aliveStem + ".BMP",
                                                 aliveStem + ".LCK", aliveStem + ".TMP"};
    // Files nobody claimed, as an older version of the platform left them.
    std::ofstream(folder / "~QM5FFFF.TMP");
    std::ofstream(folder / "~QM5FFFF.BMP") << "unclaimed";
    // Four files for each child (.TMP, .LCK, .BMP and .part) and the two unclaimed ones make ten.
    EXPECT_EQ(namesIn(folder).size(), 10u);

    char mine[kOut];
    ASSERT_NE(GetTempFileName(0, "QM5", 0, mine), 0);
    const std::string mineStem = fs::path(mine).stem().string();
    std::vector<std::string> expected = aliveFiles;
    // This process adds its own .TMP and .LCK. With the live child's four files and the two
    // unclaimed ones, eight names remain.
    expected.insert(expected.end(), {mineStem + ".LCK", mineStem + ".TMP", "~QM5FFFF.BMP", "~QM5FFFF.TMP"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder), expected) << "only the ended run's files are gone";
    EXPECT_TRUE(traced("removed the files an ended run left as " + (folder / ended.stem()).string() + ".*"));

    // With this child gone, the next call may sweep its four files as well. What this process made
    // is then deleted by name, which leaves just the two unclaimed files.
    alive.end();
    char next[kOut];
    ASSERT_NE(GetTempFileName(0, "QM5", 0, next), 0);
    OFSTRUCT info;
    EXPECT_EQ(OpenFile(mine, &info, OF_DELETE), 1);
    EXPECT_EQ(OpenFile(next, &info, OF_DELETE), 1);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"~QM5FFFF.BMP", "~QM5FFFF.TMP"}))
        << "deleting a name through OpenFile gives up its claim";
}

// Finish deletes the bitmap first; when that delete fails and the TMP goes,
// the claim stays with the bitmap, so the next run removes it once this one ends.
TEST_F(TempNamesTest, AFileLeftAfterItsNameIsDeletedStaysClaimedUntilItsRunEnds) {
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    const fs::path folder = dir_ / "win16";
    pid_t child = fork();
    if (child == 0) {
        char name[kOut];
        if (GetTempFileName(0, "QM5", 0, name) == 0) _exit(1);
        std::string bitmap = name;
        bitmap[bitmap.size() - 3] = 'B';
        std::ofstream(bitmap) << "frame";
        OFSTRUCT info;
        // Deletes the .TMP while the .BMP is still beside it, so the .LCK has to outlast this
        // call.
        if (OpenFile(name, &info, OF_DELETE) != 1) _exit(2);
        const bool keptClaim = fs::exists(fs::path(name).replace_extension(".LCK"));
        // The result travels as the exit status, because a failed expectation in the child would
        // not reach the parent's test run.
        _exit(keptClaim ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so this is settled before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no name, 2: the delete failed, 3: the claim went with the TMP";
    EXPECT_EQ(namesIn(folder).size(), 2u) << "the bitmap and its claim's lock";

    char mine[kOut];
    // This call finds the child's claim ended and removes the bitmap and the lock. Deleting its
    // own name then empties the folder.
    ASSERT_NE(GetTempFileName(0, "QM5", 0, mine), 0);
    OFSTRUCT info;
    EXPECT_EQ(OpenFile(mine, &info, OF_DELETE), 1);
    EXPECT_TRUE(fs::is_empty(folder));
}

// A TMP or BMP folder is shared with whatever else the user runs: nothing is swept there.
TEST_F(TempNamesTest, NothingIsSweptOutsideThePrivateFolder) {
    setenv("TMP", dir_.c_str(), 1);
    ChildRun ended = ChildRun::start(false);
    EXPECT_EQ(namesIn(dir_).size(), 4u);
    char mine[kOut];
    ASSERT_NE(GetTempFileName(0, "QM5", 0, mine), 0);
    // The ended child's four files stay, and this process adds a .TMP and a .LCK. Deleting the
    // name takes those two away again and brings the count back to four.
    EXPECT_EQ(namesIn(dir_).size(), 6u);
    OFSTRUCT info;
    EXPECT_EQ(OpenFile(mine, &info, OF_DELETE), 1);
    EXPECT_EQ(namesIn(dir_).size(), 4u);
}

}  // namespace
