/*
 * Runs the overlay device through MCI command strings and reads its answers from the fixture's
 * `reply`. One test goes from open through refused and accepted saves to close; the other follows
 * the video window through show, default handle and close.
 */
#include "drivers_fixture.h"

namespace {

using Overlay = DriversTest;

// The module tries the two bitmap forms first and the plain save last.
TEST_F(Overlay, SavesWithTheFileNameAloneAndRefusesTheBitmapForms) {
    // No alias is given, so later commands address the device by its type name.
    ASSERT_EQ(send("Open Overlay  "), 0u);
    ASSERT_EQ(send("Where Overlay Video "), 0u);
    EXPECT_EQ(reply, "0 0 640 480");
    std::string file = (folder / "QM5.BMP").string();
    EXPECT_EQ(send("Save Overlay " + file + "  DIB"), DWORD(MCIERR_UNRECOGNIZED_KEYWORD));
    EXPECT_EQ(send("Save Overlay " + file + "  Format Windows Bitmap 24"), DWORD(MCIERR_UNRECOGNIZED_KEYWORD));
    // This has to come before the plain save, whose own file would hide one left by a refused
    // form.
    EXPECT_TRUE(files().empty()) << "a refused save wrote a file";
    ASSERT_EQ(send("Save Overlay " + file + " "), 0u);
    SavedBitmap saved = readSavedBitmap(file);
    ASSERT_TRUE(saved.valid) << saved.why;
    EXPECT_EQ(saved.width, 640);
    EXPECT_EQ(saved.height, 480);
    EXPECT_EQ(saved.bitCount, 24);
    EXPECT_EQ(send("Close Overlay  "), 0u);
    EXPECT_EQ(win16::mci::openDeviceCount(), 0);
}

TEST_F(Overlay, AnswersTheSameWindowCommandsAsTheBoard) {
    ASSERT_EQ(send("open overlay alias o"), 0u);
    HWND window = videoWindow("o");
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(send("window o state show"), 0u);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(send("window o handle default"), 0u);
    EXPECT_EQ(videoWindow("o"), window) << "the default window was already the video's";
    EXPECT_EQ(send("close o"), 0u);
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
