#include "drivers/video/frame_file.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include "drivers_fixture.h"

namespace {

using drivers::video::saveFrame;
using FrameFile = DriversTest;

const std::vector<uint8_t> kTwoByTwo = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};

TEST_F(FrameFile, WritesHeadersAndRowsAsGiven) {
    fs::path file = folder / "f.bmp";
    ASSERT_EQ(saveFrame(file.string(), 2, 2, kTwoByTwo), 0u);
    std::vector<uint8_t> bytes = readBytes(file);
    ASSERT_EQ(bytes.size(), 54u + 16u);
    static const uint8_t kHeaders[30] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                         40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30), std::vector<uint8_t>(kHeaders, kHeaders + 30));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.end()), kTwoByTwo);
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask) << "the file keeps the mode of its temporary name";
}

TEST_F(FrameFile, ReplacesASymbolicLinkInsteadOfFollowingIt) {
    fs::path victim = folder / "victim.txt", link = folder / "frame.bmp";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, link);
    ASSERT_EQ(saveFrame(link.string(), 2, 2, kTwoByTwo), 0u);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(link), 70u);
    EXPECT_EQ(readBytes(victim), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_EQ(files(), (std::vector<std::string>{"frame.bmp", "victim.txt"}));
}

TEST_F(FrameFile, ReplacesAnOlderFileWhole) {
    fs::path file = folder / "f.bmp";
    std::ofstream(file) << std::string(5000, 'x');
    ASSERT_EQ(saveFrame(file.string(), 2, 2, kTwoByTwo), 0u);
    EXPECT_EQ(fs::file_size(file), 70u);
}

TEST_F(FrameFile, FailuresAnswerTheBitmapCodesAndLeaveNoFile) {
    fs::create_directory(folder / "locked");
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    bool rootIgnoresPermissions = geteuid() == 0;
    struct Case {
        std::string path;
        int width, height;
        size_t bytes;
        DWORD result;
    } cases[] = {
        {(folder / "missing" / "f.bmp").string(), 2, 2, 16, drivers::video::kDibCannotWrite},
        {(folder / "locked" / "f.bmp").string(), 2, 2, 16,
         rootIgnoresPermissions ? 0u : drivers::video::kDibCannotWrite},
        {folder.string(), 2, 2, 16, drivers::video::kDibCannotWrite},
        {folder.string() + "/", 2, 2, 16, drivers::video::kDibCannotWrite},
        {"", 2, 2, 16, drivers::video::kDibBadParameters},
        {(folder / "short.bmp").string(), 2, 2, 15, drivers::video::kDibBadParameters},
        {(folder / "empty.bmp").string(), 0, 2, 0, drivers::video::kDibBadParameters},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rows(c.bytes, 0);
        EXPECT_EQ(saveFrame(c.path, c.width, c.height, rows), c.result) << "\"" << c.path << "\"";
    }
    EXPECT_EQ(files(), std::vector<std::string>{"locked"});
    if (!rootIgnoresPermissions) {
        EXPECT_TRUE(fs::is_empty(folder / "locked"));
    }
}

// A file size limit fails the write half-way, as a full disk does: the older
// file at the target must survive whole and nothing else may be left.
TEST_F(FrameFile, AWriteThatFailsHalfWayKeepsTheOlderFile) {
    fs::path file = folder / "f.bmp";
    std::ofstream(file) << "older";
    std::vector<uint8_t> rows(48 * 16, 0x55);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 300;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    DWORD result = saveFrame(file.string(), 16, 16, rows);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, drivers::video::kDibCannotWrite);
    EXPECT_EQ(readBytes(file), std::vector<uint8_t>({'o', 'l', 'd', 'e', 'r'}));
    EXPECT_EQ(files(), std::vector<std::string>{"f.bmp"});
}

}  // namespace
