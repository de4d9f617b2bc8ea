#include <gtest/gtest.h>

#include <cstring>

#include "win16/mmsystem.h"

namespace {

TEST(MciSendString, WithoutDriversEveryDeviceIsUnknown) {
    char reply[16];
    memset(reply, 0x55, sizeof reply);
    EXPECT_EQ(mciSendString("open vorqm5 alias VorrelQM5", reply, sizeof reply, 0), DWORD(MCIERR_INVALID_DEVICE_NAME));
    EXPECT_STREQ(reply, "");
    EXPECT_EQ(mciSendString("", nullptr, 0, 0), DWORD(MCIERR_MISSING_COMMAND_STRING));
}

TEST(MciGetErrorString, GivesTextsCutToTheBuffer) {
    char text[256];
    EXPECT_TRUE(mciGetErrorString(263, text, sizeof text));
    EXPECT_STREQ(text, "The specified device is not open or is not recognized by MCI.");

    char small[8];
    memset(small, 0x55, sizeof small);
    EXPECT_TRUE(mciGetErrorString(263, small, sizeof small));
    EXPECT_STREQ(small, "The spe");

    memset(text, 0x55, sizeof text);
    EXPECT_FALSE(mciGetErrorString(700, text, sizeof text));
    EXPECT_STREQ(text, "");
}

}  // namespace
