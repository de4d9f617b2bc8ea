/*
 * Checks the message box emulation: what it records and echoes, and how its window looks and
 * behaves while it is open. MessageBox blocks until the box is answered, so a test either removes
 * the idle hook, which gets the box acknowledged at once, or puts a callback in steps that
 * inspects the open box and closes it. The idle hook, echo setting and box records live outside
 * the test object, so the tests set what they depend on before the first box.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "dialog_fixture.h"

namespace {

using win16::testing::messageBoxes;

class MessageBoxTest : public DialogFixture {};

TEST_F(MessageBoxTest, RecordsEachBoxAndEchoesItHeadless) {
    win16::automation::setIdleHook({});  // a headless box with no hook is acknowledged at once
    win16::automation::setMessageBoxEcho(true);
    testing::internal::CaptureStderr();
    // The echo is the caption, a colon and a space, the text with its line breaks kept, and a
    // final newline.
    EXPECT_EQ(MessageBox(0, "first line\nsecond", "Title", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title: first line\nsecond\n");

    win16::automation::setMessageBoxEcho(false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(0x7777, "quiet", nullptr, MB_OK), IDOK);  // an owner that is no window
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Turning the echo off does not stop the recording, so the quiet box is here too, with its
    // owner handle exactly as passed.
    auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, 0);
    EXPECT_EQ(boxes[0].text, "first line\nsecond");
    EXPECT_EQ(boxes[0].caption, "Title");
    EXPECT_EQ(boxes[0].style, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes[1].owner, 0x7777);
    // A null caption is recorded as "Error".
    EXPECT_EQ(boxes[1].caption, "Error");
    win16::testing::clearMessageBoxes();
    EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(MessageBoxTest, AHostsOwnEchoSeesEachBoxInsteadOfStandardError) {
    win16::automation::setIdleHook({});
    std::vector<std::string> lines;
    win16::automation::echoMessageBoxesTo(
        [&](const std::string& caption, const std::string& text) { lines.push_back(caption + ": " + text); });
    testing::internal::CaptureStderr();
    MessageBox(0, "one", "Title", MB_OK);
    MessageBox(0, "two", nullptr, MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // This silences the host's callback as well, so "three" never reaches lines.
    win16::automation::setMessageBoxEcho(false);
    MessageBox(0, "three", "Title", MB_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"Title: one", "Error: two"}));
}

TEST_F(MessageBoxTest, TheRecordsKeepOnlyTheNewest1024Boxes) {
    win16::automation::setIdleHook({});
    // The bounds are inclusive, which makes 1025 boxes, one more than is kept. The box "0" is
    // dropped and "1" becomes the oldest.
    for (int i = 0; i <= 1024; ++i) MessageBox(0, std::to_string(i).c_str(), "Count", MB_OK);
    auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1024u);
    EXPECT_EQ(boxes.front().text, "1");
    EXPECT_EQ(boxes.back().text, "1024");
}

TEST_F(MessageBoxTest, IsACentredModalWindowWithIconAndOk) {
    struct Case {
        UINT style;
        bool icon;
    } cases[] = {{MB_OK | MB_ICONEXCLAMATION, true}, {MB_OK, false}};
    HWND owner = makeOwner(10, 10, 300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Starts the steps over for this case; the callback below refers to this round's locals,
        // so steps is filled anew too.
        next = 0;
        HWND box = 0;
        steps = {[&](HWND modal) {
            box = modal;
            EXPECT_TRUE(IsWindowVisible(box));
            // The owner is disabled for as long as the box is open, which is what makes it modal;
            // it must be enabled again once MessageBox returns.
            EXPECT_FALSE(IsWindowEnabled(owner));
            char caption[64] = "";
            GetWindowText(box, caption, sizeof caption);
            EXPECT_STREQ(caption, "Vorrel QM5 Capture Error");
            RECT frame;
            GetWindowRect(box, &frame);
            // Left plus right equals the screen width when the box is centred. The tolerance of 1
            // covers an odd remainder: a box 301 wide on a screen 1024 wide can span 361 to 662,
            // which adds up to 1023.
            EXPECT_LE(std::abs(frame.left + frame.right - GetSystemMetrics(SM_CXSCREEN)), 1);
            EXPECT_LE(std::abs(frame.top + frame.bottom - GetSystemMetrics(SM_CYSCREEN)), 1);
            HWND ok = GetDlgItem(box, IDOK);
            ASSERT_NE(ok, 0);
            char name[16] = "";
            GetClassName(ok, name, sizeof name);
            EXPECT_STRCASEEQ(name, "button");
            EXPECT_EQ(GetFocus(), ok);
            // The icon's place: a yellow triangle with a black stroke down its middle.
            int yellow = 0;
            for (int16_t y = 16; y < 48; ++y)
                for (int16_t x = 16; x < 48; ++x) yellow += screenPixel(onScreen(box, x, y)) == RGB(255, 255, 0);
            if (c.icon) {
                // A triangle filling the 32 by 32 square covers about 512 pixels. Asking for more
                // than 256 leaves room for the black stroke and the edges.
                EXPECT_GT(yellow, 32 * 16 / 2);
                EXPECT_EQ(screenPixel(onScreen(box, 16 + 15, 16 + 12)), RGB(0, 0, 0));
                EXPECT_EQ(screenPixel(onScreen(box, 16 + 8, 16 + 20)), RGB(255, 255, 0));
            } else {
                EXPECT_EQ(yellow, 0);
            }
            EXPECT_TRUE(win16::automation::closeMessageBox());
        }};
        EXPECT_EQ(MessageBox(owner, "The device\n\ndid not answer.", "Vorrel QM5 Capture Error", c.style), IDOK);
        EXPECT_FALSE(IsWindow(box));
        EXPECT_TRUE(IsWindowEnabled(owner));
        // With no box open there is nothing to close, and the call says so.
        EXPECT_FALSE(win16::automation::closeMessageBox());
    }
    DestroyWindow(owner);
}

// Every line, an empty one too, adds one line's height.
TEST_F(MessageBoxTest, EachLineTakesItsHeight) {
    std::vector<int> heights;
    for (const char* text : {"one", "one\ntwo", "one\n\ntwo"}) {
        next = 0;
        steps = {[&](HWND box) {
            RECT client;
            GetClientRect(box, &client);
            heights.push_back(client.bottom);
            // Enter presses OK, which ends the box and lets the loop go on to the next text.
            win16::automation::pressKey(VK_RETURN);
        }};
        EXPECT_EQ(MessageBox(0, text, "Lines", MB_OK), IDOK);
    }
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_GT(heights[1], heights[0]);
    // The three texts have one, two and three lines, the middle line of the last being empty, so
    // both differences must be one line's height.
    EXPECT_EQ(heights[2] - heights[1], heights[1] - heights[0]);
}

}  // namespace
