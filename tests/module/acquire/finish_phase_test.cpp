/*
 * Calls Finish on the states an acquisition can leave behind: a row delivered, nothing opened,
 * everything already released, and a name that fits no temporary file. The state comes from
 * OpenCapturedBitmap and Continue, or is written straight into moduleData.persistent. Afterwards
 * the tests compare live blocks and open files with the fixture's earlier counts and look at which
 * files remain on disk.
 */
#include "acquire_fixture.h"
#include "bitmap_file_builder.h"

namespace {

using FinishPhaseTest = AcquireTest;

TEST_F(FinishPhaseTest, GivesBackEverythingAndRemovesBothFiles) {
    BitmapShape shape;
    shape.clrUsed = 2;
    shape.tableBytes = 8;
    writeCaptured(buildBitmap(shape));
    OpenCapturedBitmap();
    ASSERT_EQ(moduleData.pendingResult, resultSuccess);
    Continue();
    ASSERT_FALSE(record->data.isNull());
    // Replaces the success just asserted, so a Finish that stored any result of its own, even
    // success, would show.
    moduleData.pendingResult = 0x1234;

    Finish();

    EXPECT_EQ(moduleData.pendingResult, 0x1234) << "Finish leaves the dispatch's result alone";
    EXPECT_TRUE(record->data.isNull());
    EXPECT_TRUE(moduleData.persistent.rowBuffer.isNull());
    EXPECT_TRUE(moduleData.persistent.paletteBuffer.isNull());
    EXPECT_EQ(moduleData.persistent.fileHandle, 0u);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
    EXPECT_EQ(win16::testing::openFiles(), filesBefore);
    EXPECT_FALSE(fileExists(bmpPath));
    EXPECT_FALSE(fileExists(tmpPath));
    // The name outlives Finish, so a second call finds it again.
    EXPECT_EQ(std::string(moduleData.persistent.tempFileName), tmpPath.string());
    EXPECT_TRUE(win16::testing::messageBoxes().empty());
}

// Cancelled in the dialog: nothing held, no bitmap saved; the TMP file still goes
// and the host's data is not touched.
TEST_F(FinishPhaseTest, AfterCancelOnlyTheEmptyFileIsThere) {
    // Non-null and not the module's row buffer; in the test above data pointed at that buffer and
    // had to become null.
    const FarPtr<BYTE> hostData = FarPtr<BYTE>::fromValue(0x55555555);
    record->data = hostData;
    ASSERT_TRUE(fileExists(tmpPath));

    Finish();

    EXPECT_FALSE(fileExists(tmpPath));
    EXPECT_EQ(record->data, hostData);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
}

// The second Finish must not close the handle the platform has since given to
// another file (the lowest free handle comes first), nor delete anything again.
TEST_F(FinishPhaseTest, TwiceInARowClosesNothingTwice) {
    writeCaptured(buildBitmap(BitmapShape{}));
    OpenCapturedBitmap();
    ASSERT_EQ(moduleData.pendingResult, resultSuccess);
    // Taken before Finish, which sets fileHandle to 0.
    const HFILE ours = HFILE(LOWORD(moduleData.persistent.fileHandle));
    Finish();

    const std::filesystem::path other = folder / "other.dat";
    std::ofstream(other) << "someone else's";
    OFSTRUCT info;
    const HFILE theirs = OpenFile(other.string().c_str(), &info, OF_READ);
    // Without the same number, a second close of the old handle would miss this file and the test
    // would prove nothing.
    ASSERT_EQ(theirs, ours) << "the platform no longer reuses handles lowest first";

    Finish();

    char byte = 0;
    EXPECT_EQ(_lread(theirs, &byte, 1), 1u) << "the other file was closed";
    EXPECT_EQ(byte, 's');
    EXPECT_EQ(_lclose(theirs), 0);
    EXPECT_TRUE(fileExists(other));
    EXPECT_EQ(win16::testing::openFiles(), filesBefore);
}

// A new block, an empty, short or unterminated name: nothing is freed, closed or
// deleted, and nothing is read past the name's buffer.
TEST_F(FinishPhaseTest, NamesThatNameNoTemporaryFileAreLeftAlone) {
    // The names below are relative, so a wrong deletion would hit the files created in folder. The
    // loop only uses EXPECT, so a failed check still reaches the restore.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::ofstream("ab");
    std::ofstream("a");
    std::ofstream("T");
    struct Case {
        const char* name;
        std::string text;
        bool terminated;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"two characters", "ab", true},
        {"one character", "a", true},
        {"no terminator", std::string(sizeof(moduleData.persistent.tempFileName), 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(static_cast<void*>(&moduleData.persistent), 0, sizeof(moduleData.persistent));
        // Copying size + 1 takes the terminator along: "ab" copies 3 bytes. The full-length name
        // is capped at the buffer's size, which leaves no zero in it.
        std::memcpy(moduleData.persistent.tempFileName, c.text.data(),
                    std::min(c.text.size() + 1, sizeof(moduleData.persistent.tempFileName)));

        Finish();

        EXPECT_TRUE(std::filesystem::exists("ab"));
        EXPECT_TRUE(std::filesystem::exists("a"));
        EXPECT_TRUE(std::filesystem::exists("T"));
        // Building a string from the unterminated name would itself read past the buffer.
        if (c.terminated) {
            EXPECT_EQ(std::string(moduleData.persistent.tempFileName), c.text);
        }
    }
    std::filesystem::current_path(saved);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
}

}  // namespace
