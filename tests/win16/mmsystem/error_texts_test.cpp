/*
 * Checks mciGetErrorString over the MCI codes listed here, over buffers too small for the text,
 * and over codes it must refuse. The buffers start as 0x55 bytes, so both a missing terminator and
 * an unwanted write can be seen.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "win16/mmsystem.h"

namespace {

const DWORD returnedCodes[] = {
    MCIERR_INVALID_DEVICE_ID, MCIERR_UNRECOGNIZED_KEYWORD, MCIERR_UNRECOGNIZED_COMMAND, MCIERR_HARDWARE,
    MCIERR_INVALID_DEVICE_NAME, MCIERR_OUT_OF_MEMORY, MCIERR_DEVICE_OPEN, MCIERR_CANNOT_LOAD_DRIVER,
    MCIERR_MISSING_COMMAND_STRING, MCIERR_BAD_INTEGER, MCIERR_MISSING_PARAMETER, MCIERR_DEVICE_NOT_OPEN,
    MCIERR_DUPLICATE_ALIAS, MCIERR_MISSING_DEVICE_NAME, MCIERR_NO_CLOSING_QUOTE, MCIERR_FILE_NOT_SAVED,
    MCIERR_PARAM_OVERFLOW,
};

TEST(MciGetErrorString, EveryCodeHasATextOfItsOwn) {
    std::set<std::string> seen;
    for (DWORD code : returnedCodes) {
        char text[256];
        memset(text, 0x55, sizeof text);
        EXPECT_TRUE(mciGetErrorString(code, text, sizeof text)) << code;
        EXPECT_GT(strlen(text), 10u) << code;
        EXPECT_LT(strlen(text), 256u) << code;
        // The set refuses a text already seen, so two codes sharing one text fail here.
        EXPECT_TRUE(seen.insert(text).second) << code << " repeats " << text;
    }
    char text[256];
    ASSERT_TRUE(mciGetErrorString(263, text, sizeof text));
    EXPECT_STREQ(text, "The specified device is not open or is not recognized by MCI.");
}

TEST(MciGetErrorString, CutsTheTextToTheBuffer) {
    char small[8];
    memset(small, 0x55, sizeof small);
    EXPECT_TRUE(mciGetErrorString(263, small, sizeof small));
    // Eight bytes hold seven characters and the terminator, and a cut text still counts as
    // success.
    EXPECT_STREQ(small, "The spe");

    // One byte has room for the terminator alone. A null buffer or a size of 0 fails, and with
    // size 0 the byte must stay as it was.
    char one = 0x55;
    EXPECT_TRUE(mciGetErrorString(263, &one, 1));
    EXPECT_EQ(one, '\0');
    EXPECT_FALSE(mciGetErrorString(263, nullptr, 16));
    char none = 0x55;
    EXPECT_FALSE(mciGetErrorString(263, &none, 0));
    EXPECT_EQ(none, 0x55);
}

TEST(MciGetErrorString, KnowsNothingOfOtherCodes) {
    // The bitmap codes belong to the board's driver, and a driver-specific
    // code carries its number in the low word only.
    const DWORD unknown[] = {0, 255, 256, 700, 0xFFFF86B7, 0xFFFF86D4, 0x10107};
    // The whole 32-bit code must match: 0x10107 has 263 in its low word but is still unknown. A
    // refused code leaves an empty string in the buffer.
    for (DWORD code : unknown) {
        char text[256];
        memset(text, 0x55, sizeof text);
        EXPECT_FALSE(mciGetErrorString(code, text, sizeof text)) << code;
        EXPECT_STREQ(text, "") << code;
    }
}

}  // namespace
