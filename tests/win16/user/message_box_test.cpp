#include <gtest/gtest.h>

#include "win16/testing.h"
#include "win16/windows.h"

namespace {

using win16::testing::messageBoxes;

TEST(MessageBox, RecordsEachBoxAndAnswersOk) {
    win16::testing::clearMessageBoxes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(0x1234, "first line\nsecond", "Title", MB_OK | MB_ICONEXCLAMATION), IDOK);
    std::string echoed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(echoed, "Title: first line\nsecond\n");

    win16::testing::setMessageBoxEcho(false);
    testing::internal::CaptureStderr();
    MessageBox(0, "quiet", "Other", MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    win16::testing::setMessageBoxEcho(true);

    auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, 0x1234);
    EXPECT_EQ(boxes[0].text, "first line\nsecond");
    EXPECT_EQ(boxes[0].caption, "Title");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[1].text, "quiet");
    win16::testing::clearMessageBoxes();
    EXPECT_TRUE(messageBoxes().empty());
}

TEST(DialogBox, CannotCreateDialogsYet) {
    EXPECT_EQ(DialogBox(0x2000, "AboutBox", 0, FARPROC{0}), -1);
    EXPECT_EQ(GetFocus(), 0);
}

}  // namespace
