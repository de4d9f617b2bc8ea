// A driver's own error codes and the texts it gives with them, as
// mciGetErrorString hands them to the program that sent the command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "mci_fixture.h"

namespace {

using win16::mci::driverError;

class DriverErrorTexts : public mcitest::MciTest {
protected:
    // The text mciGetErrorString gives for `code` into `length` bytes; "(none)" for FALSE.
    static std::string textOf(DWORD code, UINT length = 256) {
        char text[512];
        std::memset(text, 0x55, sizeof text);
        if (!mciGetErrorString(code, text, length)) return std::string("(none)") + text;
        return text;
    }
};

// The text goes with the answer that carried its code: asked for at once it
// is there, for that code only, and the thread's next command takes it away.
TEST_F(DriverErrorTexts, TheTextOfADriversOwnCodeLastsUntilTheNextCommand) {
    log.answer = [](const mcitest::Command& command, std::string&) -> DWORD {
        if (command.verb == "play") return driverError(MCIERR_CUSTOM_DRIVER_BASE + 3, "The tape is stuck.");
        return 0;
    };
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    EXPECT_EQ(send("play q"), DWORD(MCIERR_CUSTOM_DRIVER_BASE + 3));
    EXPECT_EQ(textOf(515), "The tape is stuck.");
    EXPECT_EQ(textOf(515), "The tape is stuck.") << "asking again changes nothing";
    EXPECT_EQ(textOf(512), "(none)");
    EXPECT_EQ(textOf(0x10203), "(none)") << "a code with a high word is no driver's own";
    EXPECT_EQ(send("where q video"), 0u);
    EXPECT_EQ(textOf(515), "(none)");
    EXPECT_EQ(send("play q"), 515u);
    EXPECT_EQ(send("where nothing video"), DWORD(MCIERR_INVALID_DEVICE_NAME));
    EXPECT_EQ(textOf(515), "(none)") << "a failed command is a command too";
    EXPECT_EQ(send("play q"), 515u);
    EXPECT_EQ(mciSendString(nullptr, nullptr, 0, 0), DWORD(MCIERR_MISSING_COMMAND_STRING));
    EXPECT_EQ(textOf(515), "(none)");
}

// Only what a driver answered with its text has that text: a code answered
// without one, another code than the one given, or a text given with a code
// that is not a driver's own, leaves the platform's own texts and no other.
TEST_F(DriverErrorTexts, OnlyTheCodeAnsweredHasTheTextGiven) {
    struct Case {
        const char* name;
        DWORD given, answered;
        const char* text;  // of `answered` afterwards
    } cases[] = {
        {"given and answered", 767, 767, "Its own text."},
        {"answered without a text", 0, 600, "(none)"},
        {"another code answered", 512, 513, "(none)"},
        {"a platform code given", MCIERR_HARDWARE, MCIERR_HARDWARE,
         "There is a problem with your media device. Make sure it is working correctly or contact the device "
         "manufacturer."},
        {"below the range", 511, 511, "(none)"},
        {"above the range", 768, 768, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.openResult = 0;
        log.answer = [&](const mcitest::Command&, std::string&) -> DWORD {
            if (c.given) driverError(c.given, "Its own text.");
            return c.answered;
        };
        ASSERT_EQ(send("open vorqm5 alias q"), 0u);
        EXPECT_EQ(send("play q"), c.answered);
        EXPECT_EQ(textOf(c.answered), c.text);
        log.answer = {};
        win16::mci::closeAllDevices();
    }
}

// An open that fails has its text too; a text longer than the caller's
// buffer is cut where a character starts, never in the middle of one.
TEST_F(DriverErrorTexts, AFailedOpensTextIsCutBetweenCharacters) {
    std::string text = "Cannot open /tmp/caf\xC3\xA9/";
    while (text.size() < 300) text += "\xE2\x80\x94";  // an em dash, three bytes
    win16::mci::registerDriver("texts", [&](const mcitest::OpenRequest&, std::unique_ptr<mcitest::Device>&) {
        return driverError(MCIERR_CUSTOM_DRIVER_BASE, text);
    });
    win16::mci::setDeviceType("vorqm5", "texts");
    EXPECT_EQ(send("open vorqm5 alias q"), DWORD(MCIERR_CUSTOM_DRIVER_BASE));
    EXPECT_EQ(textOf(512, 512), text) << "whole where the buffer holds it";
    std::string cut = textOf(512, 255);
    EXPECT_LE(cut.size(), 254u);
    EXPECT_EQ(text.compare(0, cut.size(), cut), 0);
    EXPECT_GT(cut.size(), 250u);
    EXPECT_NE(uint8_t(text[cut.size()]) & 0xC0, 0x80) << "cut inside a character";
    EXPECT_EQ(textOf(512, 15), "Cannot open /t");
    EXPECT_EQ(textOf(512, 22), "Cannot open /tmp/caf") << "not half of the \xC3\xA9";
    win16::mci::unregisterDriver("texts");
}

// Each thread sees the texts of its own commands only; a command a driver
// sends while it answers another leaves the outer command's text alone.
TEST_F(DriverErrorTexts, TheTextBelongsToTheThreadAndTheCommandThatGotIt) {
    log.answer = [this](const mcitest::Command& command, std::string&) -> DWORD {
        if (command.verb == "play") {
            DWORD outer = driverError(700, "Outer.");
            EXPECT_EQ(send("where q video"), 0u);
            return outer;
        }
        return 0;
    };
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    EXPECT_EQ(send("play q"), 700u);
    EXPECT_EQ(textOf(700), "Outer.");
    std::string elsewhere;
    std::thread([&] { elsewhere = textOf(700); }).join();
    EXPECT_EQ(elsewhere, "(none)");
    EXPECT_EQ(textOf(700), "Outer.");
}

}  // namespace
