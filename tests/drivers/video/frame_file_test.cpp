/*
 * Checks saveFrame by writing small frames into the fixture's folder and reading the result back.
 * One test compares the bytes of a good file, the other pairs bad paths and sizes with the code
 * each must return and then looks for leftovers.
 */
#include "video/frame_file.h"

#include <unistd.h>

#include "drivers_fixture.h"

namespace {

using drivers::video::saveFrame;
using FrameFile = DriversTest;

// Two pixels take 6 bytes, padded with two zeros to 8, so the two rows make 16 bytes.
const std::vector<uint8_t> kTwoByTwo = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};

TEST_F(FrameFile, WritesHeadersAndRowsAsGiven) {
    fs::path file = folder / "f.bmp";
    ASSERT_EQ(saveFrame(file.string(), 2, 2, kTwoByTwo), 0u);
    std::vector<uint8_t> bytes = readBytes(file);
    ASSERT_EQ(bytes.size(), 54u + 16u);
    // The size field is 70, that is 54 bytes of headers and 16 of pixels. Header bytes 30 to 53
    // are not compared.
    static const uint8_t kHeaders[30] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                         40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30), std::vector<uint8_t>(kHeaders, kHeaders + 30));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.end()), kTwoByTwo);
}

// How the file is written is the shared writer's; its failures reach MCI as
// the bitmap drivers' codes.
TEST_F(FrameFile, FailuresAnswerTheBitmapCodesAndLeaveNoFile) {
    fs::create_directory(folder / "locked");
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Root can write into the read-only folder, so that case then expects success and leaves f.bmp
    // there.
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
    // A 2 x 2 frame needs 16 bytes; 15 is one short and must be refused.
    for (const Case& c : cases) {
        std::vector<uint8_t> rows(c.bytes, 0);
        EXPECT_EQ(saveFrame(c.path, c.width, c.height, rows), c.result) << "\"" << c.path << "\"";
    }
    EXPECT_EQ(files(), std::vector<std::string>{"locked"});
    if (!rootIgnoresPermissions) {
        EXPECT_TRUE(fs::is_empty(folder / "locked"));
    }
}

}  // namespace
