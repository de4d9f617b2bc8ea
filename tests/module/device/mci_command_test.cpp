/*
 * Checks how SendMciCommand turns a verb, an argument and up to four numbers into an MCI command
 * string, chooses the device and reads numbers out of the reply. The scripted driver stands behind
 * both device types: a test queues its answers, sends a command, then compares the strings that
 * arrived, the result and the reply values. The device name lives in moduleData.deviceType between
 * calls, so an Open decides which device the later commands address. Tests of other verbs
 * therefore open a device or set that name first.
 */
#include "device/mci_command.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "drivers/scripted_driver.h"
#include "module_test_support.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"

namespace {

namespace mci = win16::mci;
namespace scripted = drivers::scripted;

// Fills the reply slots before a call; a slot that still holds it afterwards was not written.
const LONG sentinel = LONG(0xdeadbeef);
const char tempFile[] = "/tmp/QM5B1A2.BMP";
const LONG parentWindow = 4660;

struct Answer {
    DWORD result;
    std::string reply;
};

std::vector<std::string> sentTexts() {
    std::vector<std::string> texts;
    for (const scripted::Received& r : scripted::received())
        texts.push_back(r.text);
    return texts;
}

// Each command that reaches the driver takes the next answer. Once the queue is empty, commands
// succeed, which is why many cases below queue nothing.
void queue(const std::vector<Answer>& answers) {
    for (const Answer& a : answers)
        scripted::queueAnswer(a.result, a.reply);
}

// Both device types go to the scripted driver, so every command the module
// sends to either is recorded as MMSYSTEM passed it on.
class MciCommandTest : public ModuleTest {
protected:
    static void SetUpTestSuite() {
        registerStandardDrivers();
        drivers::scripted::registerDriver();
    }

    void SetUp() override {
        ModuleTest::SetUp();
        mci::clearRegistry();
        mci::setDeviceType("vorqm5", "scripted");
        mci::setDeviceType("overlay", "scripted");
        scripted::reset();
    }
    void TearDown() override {
        // A device left open would still hold the alias VorrelQM5 when the next test opens the
        // board.
        mci::closeAllDevices();
        scripted::reset();
        ModuleTest::TearDown();
    }

    // Value1 is the parent window, and 91 to 93 are fillers: if one of them turns up in a sent
    // command, more values were used than valueCount allows.
    DWORD send(const char* verb, const char* argument, LONG replyCount = 0, LONG* values = nullptr,
               LONG valueCount = 0) {
        return SendMciCommand(verb, argument, replyCount, values, valueCount, parentWindow, 91, 92, 93);
    }

    // Opens the board, or the generic device when the board's type is removed,
    // and forgets the open so that a test sees only its own commands.
    void openDevice(bool generic) {
        // With the type gone, the first open fails before any driver sees it, and SendMciCommand
        // falls back to Overlay by itself.
        if (generic)
            mci::removeDeviceType("vorqm5");
        ASSERT_EQ(send("Open", ""), 0u);
        ASSERT_STREQ(moduleData.deviceType, generic ? "Overlay" : "VorrelQM5");
        // Answers for the test must be queued after this helper has run, or the Open above would
        // use up the first of them.
        scripted::reset();
    }
};

// The capture dialog's whole sequence, once with the board and once with only
// the generic device (whose first open try never reaches a driver: 263).
TEST_F(MciCommandTest, DialogSequenceComposesEveryCommandForBothDevices) {
    struct Step {
        const char* verb;
        const char* argument;
        LONG valueCount;
        LONG replyCount;
        std::vector<Answer> answers;
        std::vector<std::string> sent;
        DWORD result;
        std::vector<LONG> values;
    };
    // A command is the verb, the device name and the argument, each followed by a space, and then
    // the values, each with a space of its own. An empty argument thus leaves two spaces at the
    // end, and one that brings its own trailing space leaves two before 4660.
    const std::string board = std::string("Save VorrelQM5 ") + tempFile + " ";
    const std::string generic = std::string("Save Overlay ") + tempFile + " ";
    struct Device {
        const char* name;
        bool generic;
        std::vector<Step> steps;
    };
    // The board is opened by its registry type vorqm5 but addressed afterwards by the alias
    // VorrelQM5; the generic device is opened without an alias and goes by Overlay throughout. The
    // steps of a device build on each other: the second Open works because the Close before it has
    // released the device. In the generic Save, two refused forms lead to the plain one.
    const Device devices[] = {
        {"board", false, {
            {"Open", "", 0, 0, {}, {"Open vorqm5 Alias VorrelQM5  "}, 0, {}},
            {"Where", "Video", 0, 4, {{0, "0 0 768 576"}}, {"Where VorrelQM5 Video "}, 0, {0, 0, 768, 576}},
            {"Close", "", 0, 0, {}, {"Close VorrelQM5  "}, 0, {}},
            {"Open", "Style Child Parent ", 1, 0, {},
             {"Open vorqm5 Alias VorrelQM5 Style Child Parent  4660 "}, 0, {}},
            {"Status", "Window Handle", 0, 1, {{0, "4660"}}, {"Status VorrelQM5 Window Handle "}, 0, {4660}},
            {"Window", "State Show", 0, 0, {}, {"Window VorrelQM5 State Show "}, 0, {}},
            {"Save", tempFile, 0, 0, {}, {board}, 0, {}},
            {"Window", "Handle Default", 0, 0, {}, {"Window VorrelQM5 Handle Default "}, 0, {}},
            {"Close", "", 0, 0, {}, {"Close VorrelQM5  "}, 0, {}},
        }},
        {"generic", true, {
            {"Open", "", 0, 0, {}, {"Open Overlay  "}, 0, {}},
            {"Where", "Video", 0, 4, {{0, "0 0 640 480"}}, {"Where Overlay Video "}, 0, {0, 0, 640, 480}},
            {"Close", "", 0, 0, {}, {"Close Overlay  "}, 0, {}},
            {"Open", "Style Child Parent ", 1, 0, {}, {"Open Overlay Style Child Parent  4660 "}, 0, {}},
            {"Status", "Window Handle", 0, 1, {{0, "4660"}}, {"Status Overlay Window Handle "}, 0, {4660}},
            {"Window", "State Show", 0, 0, {}, {"Window Overlay State Show "}, 0, {}},
            {"Save", tempFile, 0, 0,
             {{MCIERR_UNRECOGNIZED_KEYWORD, ""}, {MCIERR_UNRECOGNIZED_KEYWORD, ""}, {0, ""}},
             {generic + " DIB", generic + " Format Windows Bitmap 24", generic}, 0, {}},
            {"Window", "Handle Default", 0, 0, {}, {"Window Overlay Handle Default "}, 0, {}},
            {"Close", "", 0, 0, {}, {"Close Overlay  "}, 0, {}},
        }},
    };
    for (const Device& device : devices) {
        SCOPED_TRACE(device.name);
        mci::setDeviceType("vorqm5", "scripted");
        if (device.generic)
            mci::removeDeviceType("vorqm5");
        for (const Step& step : device.steps) {
            SCOPED_TRACE(std::string(step.verb) + " " + step.argument);
            // Forgets the commands of the previous step; the device it opened and the name in
            // deviceType carry over to this one.
            scripted::reset();
            queue(step.answers);
            LONG values[4] = {sentinel, sentinel, sentinel, sentinel};

            // Step lists valueCount before replyCount, the reverse of the parameters of send.
            EXPECT_EQ(send(step.verb, step.argument, step.replyCount, values, step.valueCount), step.result);

            EXPECT_EQ(sentTexts(), step.sent);
            EXPECT_EQ(std::vector<LONG>(values, values + step.replyCount), step.values);
            EXPECT_STREQ(moduleData.deviceType, device.generic ? "Overlay" : "VorrelQM5");
        }
        // Each sequence opens its device twice and must have closed it as often.
        EXPECT_EQ(mci::openDeviceCount(), 0);
    }
}

// Only a missing device name or driver, as whole 32-bit values, leads to the
// generic device; its open carries value1 alone, as the first try did.
TEST_F(MciCommandTest, OpenFallsBackOnlyOnMissingDeviceNameOrDriver) {
    const std::string boardOpen = "Open vorqm5 Alias VorrelQM5 Style Child Parent  4660 ";
    const std::string genericOpen = "Open Overlay Style Child Parent  4660 ";
    // The last two make the board's open fail inside MMSYSTEM, before it gets to a driver. That is
    // why only the generic open is in the sent list of their cases.
    enum Registry { scriptedBoard, boardTypeRemoved, boardDriverMissing };
    struct Case {
        const char* name;
        Registry registry;
        std::vector<Answer> answers;
        std::vector<std::string> sent;
        DWORD result;
        const char* deviceType;
    };
    // 0x00010107 and 0xFFFF010A have 263 and 266 as their low words but are other errors as a
    // whole, so they come back without a retry. The device name follows the last open that was
    // tried, even a failed one: Overlay after a failed retry, VorrelQM5 when there was none.
    const Case cases[] = {
        {"no vorqm5 in the registry", boardTypeRemoved, {}, {genericOpen}, 0, "Overlay"},
        {"vorqm5's driver not registered", boardDriverMissing, {}, {genericOpen}, 0, "Overlay"},
        {"driver answers 263", scriptedBoard, {{MCIERR_INVALID_DEVICE_NAME, ""}}, {boardOpen, genericOpen}, 0,
         "Overlay"},
        {"driver answers 266, retry fails", scriptedBoard,
         {{MCIERR_CANNOT_LOAD_DRIVER, ""}, {MCIERR_HARDWARE, ""}}, {boardOpen, genericOpen}, MCIERR_HARDWARE,
         "Overlay"},
        {"retry's 263 is not retried", scriptedBoard,
         {{MCIERR_INVALID_DEVICE_NAME, ""}, {MCIERR_INVALID_DEVICE_NAME, ""}}, {boardOpen, genericOpen},
         MCIERR_INVALID_DEVICE_NAME, "Overlay"},
        {"263 with a high word", scriptedBoard, {{0x00010107, ""}}, {boardOpen}, 0x00010107, "VorrelQM5"},
        {"266 with a high word", scriptedBoard, {{0xFFFF010A, ""}}, {boardOpen}, 0xFFFF010A, "VorrelQM5"},
        {"device already open", scriptedBoard, {{MCIERR_DEVICE_OPEN, ""}}, {boardOpen}, MCIERR_DEVICE_OPEN,
         "VorrelQM5"},
        {"hardware error", scriptedBoard, {{MCIERR_HARDWARE, ""}}, {boardOpen}, MCIERR_HARDWARE, "VorrelQM5"},
        {"bitmap driver code", scriptedBoard, {{0xFFFF86D4, ""}}, {boardOpen}, 0xFFFF86D4, "VorrelQM5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frees the device that the previous case may have opened, so that this case's open is
        // judged by its own answers.
        mci::closeAllDevices();
        scripted::reset();
        mci::setDeviceType("vorqm5", "scripted");
        if (c.registry == boardTypeRemoved)
            mci::removeDeviceType("vorqm5");
        if (c.registry == boardDriverMissing)
            mci::setDeviceType("vorqm5", "nosuchdriver");
        queue(c.answers);
        // An earlier fallback must not keep the next open from trying the board.
        lstrcpy(moduleData.deviceType, "Overlay");

        // Asks for four reply numbers without a place to put them and offers three values; an open
        // has to ignore the first and send 4660 alone.
        EXPECT_EQ(send("Open", "Style Child Parent ", 4, nullptr, 3), c.result);

        EXPECT_EQ(sentTexts(), c.sent);
        EXPECT_STREQ(moduleData.deviceType, c.deviceType);
    }
}

TEST_F(MciCommandTest, ValueCountSaysHowManyValuesFollow) {
    struct Case {
        const char* verb;
        LONG valueCount;
        const char* sent;
    };
    // Counts are limited to what the verb can carry: below zero means none, and 9 means four
    // values for an ordinary command but one for an Open. The last two values are the limits of a
    // 32-bit number, so the longest decimal is covered too.
    const Case cases[] = {
        {"Window", 0, "Window VorrelQM5 Position "},
        {"Window", -1, "Window VorrelQM5 Position "},
        {"Window", 1, "Window VorrelQM5 Position 7 "},
        {"Window", 2, "Window VorrelQM5 Position 7 -8 "},
        {"Window", 3, "Window VorrelQM5 Position 7 -8 2147483647 "},
        {"Window", 4, "Window VorrelQM5 Position 7 -8 2147483647 -2147483648 "},
        {"Window", 9, "Window VorrelQM5 Position 7 -8 2147483647 -2147483648 "},
        {"Open", 0, "Open vorqm5 Alias VorrelQM5 Position "},
        {"Open", -1, "Open vorqm5 Alias VorrelQM5 Position "},
        {"Open", 1, "Open vorqm5 Alias VorrelQM5 Position 7 "},
        {"Open", 3, "Open vorqm5 Alias VorrelQM5 Position 7 "},
        {"Open", 9, "Open vorqm5 Alias VorrelQM5 Position 7 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        mci::closeAllDevices();
        scripted::reset();
        // Other verbs need an open board to go to, while an Open has to find it closed.
        if (std::string(c.verb) != "Open")
            openDevice(false);

        EXPECT_EQ(SendMciCommand(c.verb, "Position", 0, nullptr, c.valueCount, 7, -8, 2147483647, INT32_MIN), 0u);

        EXPECT_EQ(sentTexts(), std::vector<std::string>{c.sent});
    }
}

TEST_F(MciCommandTest, ReplyNumbersAreReadLikeStrtol) {
    struct Case {
        const char* reply;
        LONG replyCount;
        LONG values[4];
    };
    const LONG s = sentinel;
    // Reading stops at the first thing that is not a decimal number, and the slots still asked for
    // become 0. "12 x 34 56" gives 12, 0, 0, 0, and "0x10 5" gives 0, 0 because the x ends the
    // first number. Numbers too large for a LONG are held at its limits. Slots beyond replyCount
    // keep the sentinel, so a count of 0 or -1 changes nothing.
    const Case cases[] = {
        {"0 0 640 480", 4, {0, 0, 640, 480}},
        {"12 34", 4, {12, 34, 0, 0}},
        {"", 4, {0, 0, 0, 0}},
        {"video 12 34", 4, {0, 0, 0, 0}},
        {"12 x 34 56", 4, {12, 0, 0, 0}},
        {"1,2", 2, {1, 0, s, s}},
        {"0x10 5", 2, {0, 0, s, s}},
        {" \t-7\n+8\r\n 9", 4, {-7, 8, 9, 0}},
        {"- 5 6", 2, {0, 0, s, s}},
        {"99999999999 -99999999999 -2147483648", 3, {INT32_MAX, INT32_MIN, INT32_MIN, s}},
        {"1 2 3 4 5", 2, {1, 2, s, s}},
        {"1 2 3 4", 0, {s, s, s, s}},
        {"1 2 3 4", -1, {s, s, s, s}},
    };
    openDevice(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        scripted::queueAnswer(0, c.reply);
        LONG values[4] = {s, s, s, s};

        EXPECT_EQ(send("Where", "Video", c.replyCount, values), 0u);

        EXPECT_EQ(std::vector<LONG>(values, values + 4), std::vector<LONG>(c.values, c.values + 4));
    }
}

// A caller presets defaults in replyValues; only a successful command other
// than an open replaces them.
TEST_F(MciCommandTest, FailedCommandsAndOpensLeaveReplyValuesAlone) {
    struct Case {
        const char* verb;
        DWORD result;
    };
    // The third case matters most: the open succeeds and the driver's reply holds four numbers,
    // yet the preset values stay.
    const Case cases[] = {
        {"Where", MCIERR_HARDWARE},
        {"Where", 0xFFFF86D4},
        {"Open", 0},
        {"Open", MCIERR_HARDWARE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb + std::to_string(c.result));
        mci::closeAllDevices();
        scripted::reset();
        if (std::string(c.verb) != "Open")
            openDevice(false);
        // Queued after openDevice, whose own Open would otherwise take this answer.
        scripted::queueAnswer(c.result, "1 2 3 4");
        LONG values[4] = {sentinel, sentinel, sentinel, sentinel};

        EXPECT_EQ(send(c.verb, "Video", 4, values), c.result);

        EXPECT_EQ(std::vector<LONG>(values, values + 4), std::vector<LONG>(4, sentinel));
    }
}

// The command is still sent and its result returned; just the numbers of the reply are dropped.
TEST_F(MciCommandTest, NullReplyValuesReadsNothing) {
    openDevice(false);
    scripted::queueAnswer(0, "1 2 3 4");
    EXPECT_EQ(send("Where", "Video", 4, nullptr), 0u);
    EXPECT_EQ(sentTexts(), std::vector<std::string>{"Where VorrelQM5 Video "});
}

TEST_F(MciCommandTest, SaveTriesTheBitmapFormsOnlyOnTheGenericDevice) {
    const std::string board = std::string("Save VorrelQM5 ") + tempFile + " ";
    const std::string plain = std::string("Save Overlay ") + tempFile + " ";
    // The plain command already ends in a space, so the added words stand after two.
    const std::string dib = plain + " DIB";
    const std::string format = plain + " Format Windows Bitmap 24";
    const DWORD refused = MCIERR_UNRECOGNIZED_KEYWORD;
    struct Case {
        const char* name;
        bool generic;
        std::vector<Answer> answers;
        std::vector<std::string> sent;
        DWORD result;
    };
    // The board gets the plain form alone, and its failure is final. The generic device is offered
    // DIB, then Format, then the plain form until one succeeds. Any error moves on to the next
    // form, not just an unknown keyword, and if all three fail the caller sees the result of the
    // last.
    const Case cases[] = {
        {"board saves", false, {{0, ""}}, {board}, 0},
        {"board fails", false, {{0xFFFF86D4, ""}}, {board}, 0xFFFF86D4},
        {"DIB form saves", true, {{0, ""}}, {dib}, 0},
        {"format form saves", true, {{refused, ""}, {0, ""}}, {dib, format}, 0},
        {"plain form saves", true, {{refused, ""}, {MCIERR_HARDWARE, ""}, {0, ""}}, {dib, format, plain}, 0},
        {"all fail: the plain form's result", true,
         {{refused, ""}, {MCIERR_HARDWARE, ""}, {0xFFFF86D4, ""}}, {dib, format, plain}, 0xFFFF86D4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mci::closeAllDevices();
        // A generic case removes this type, so it is put back before each case and the order of
        // the table does not matter.
        mci::setDeviceType("vorqm5", "scripted");
        openDevice(c.generic);
        queue(c.answers);

        EXPECT_EQ(send("Save", tempFile), c.result);

        EXPECT_EQ(sentTexts(), c.sent);
    }
}

// The verb is compared exactly: a lower-case "open" is an ordinary command to
// deviceType, never retried and never changing it.
TEST_F(MciCommandTest, LowerCaseOpenIsNotAnOpen) {
    lstrcpy(moduleData.deviceType, "Overlay");
    // This is the answer that would send a real Open to the generic device; here it must come back
    // as it is.
    scripted::queueAnswer(MCIERR_INVALID_DEVICE_NAME);

    EXPECT_EQ(send("open", "", 0, nullptr, 1), MCIERR_INVALID_DEVICE_NAME);

    EXPECT_EQ(sentTexts(), std::vector<std::string>{"open Overlay  4660 "});
    EXPECT_STREQ(moduleData.deviceType, "Overlay");
}

// A command longer than 255 characters is never sent, whole or cut; one of
// exactly 255 is. A bitmap form that would not fit is a failed form.
TEST_F(MciCommandTest, CommandsThatDoNotFitAreRefusedUnsent) {
    // The three fitting texts are measured to fill a command to exactly 255 characters, so a
    // change to a device name or to the spacing means counting them again.
    const std::string fits(238, 'a');    // "Where VorrelQM5 " + 238 + " " = 255
    const std::string tooLong(239, 'a');
    const std::string openFull(226, 'a');  // "Open vorqm5 Alias VorrelQM5 " + 226 + " " = 255
    const std::string longFile(241, 'f');  // "Save Overlay " + 241 + " " = 255

    openDevice(false);
    LONG values[4] = {sentinel, sentinel, sentinel, sentinel};
    scripted::queueAnswer(0, "1 2 3 4");
    EXPECT_EQ(send("Where", fits.c_str(), 4, values), 0u);
    EXPECT_EQ(sentTexts(), std::vector<std::string>{"Where VorrelQM5 " + fits + " "});

    scripted::reset();
    const LONG preset[4] = {5, 6, 7, 8};
    std::copy(preset, preset + 4, values);
    EXPECT_EQ(send("Where", tooLong.c_str(), 4, values), DWORD(MCIERR_PARAM_OVERFLOW));
    // The text that just fitted is now followed by "4660 ", which makes 260 characters.
    EXPECT_EQ(send("Where", fits.c_str(), 4, values, 1), DWORD(MCIERR_PARAM_OVERFLOW));
    EXPECT_TRUE(sentTexts().empty());
    EXPECT_EQ(std::vector<LONG>(values, values + 4), std::vector<LONG>(preset, preset + 4));

    mci::closeAllDevices();
    scripted::reset();
    lstrcpy(moduleData.deviceType, "Overlay");
    // The value takes the board's open to 260 characters. The generic open would fit with 245, but
    // an overflow is not one of the errors that lead to it. The name has already changed from
    // Overlay to VorrelQM5 by then, although nothing was sent.
    EXPECT_EQ(send("Open", openFull.c_str(), 0, nullptr, 1), DWORD(MCIERR_PARAM_OVERFLOW));
    EXPECT_TRUE(sentTexts().empty());
    EXPECT_STREQ(moduleData.deviceType, "VorrelQM5");

    openDevice(true);
    // With " DIB" the command would have 259 characters and with the Format words 280, so both
    // forms are passed over unsent and the plain one, at 255, goes out as the first command.
    EXPECT_EQ(send("Save", longFile.c_str()), 0u);
    EXPECT_EQ(sentTexts(), std::vector<std::string>{"Save Overlay " + longFile + " "});
}

// deviceType is only ever read as far as a command has room, so a name that
// fills its buffer without a terminator is refused rather than read past.
TEST_F(MciCommandTest, UnterminatedDeviceTypeIsRefused) {
    // Fills the whole array, leaving no terminator inside it. No device needs to be open, since
    // the command is refused before it could be sent.
    std::memset(moduleData.deviceType, 'V', sizeof(moduleData.deviceType));
    EXPECT_EQ(send("Where", "Video"), DWORD(MCIERR_PARAM_OVERFLOW));
    EXPECT_TRUE(sentTexts().empty());
}

}  // namespace
