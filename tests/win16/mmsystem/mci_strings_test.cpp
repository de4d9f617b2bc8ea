/*
 * Sends MCI command strings through mciSendString to the recording driver and checks parsing,
 * naming, routing, replies, limits and errors. An open passes from the parser through the type
 * registry to the driver's factory, and later commands find their device by alias or bare type.
 * The fixture's log shows what reached the driver, and log.answer sets what the device returns.
 * The open devices and the registry outlive a single command, so tests that loop over opens close
 * them between cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "mci_fixture.h"

namespace {

using mcitest::MciTest;
using win16::mci::openDeviceCount;

// The words are those after the device type, recognised or not: "pal" is no keyword, yet it
// reaches the driver. The type is lowered, the alias keeps its case, and the text keeps even its
// trailing blanks.
TEST_F(MciTest, OpenReadsItsKeywordsAndGivesTheDriverEveryWord) {
    struct Case {
        const char* command;
        const char* deviceType;
        const char* alias;
        bool child, popup;
        HWND parent;
        std::vector<std::string> words;
    } cases[] = {
        {"Open vorqm5 Alias VorrelQM5  ", "vorqm5", "VorrelQM5", false, false, 0, {"Alias", "VorrelQM5"}},
        {"Open Overlay Style Child Parent  1234 ", "overlay", "", true, false, 1234, {"Style", "Child", "Parent", "1234"}},
        {"open VORQM5 STYLE popup alias \"a b\" pal", "vorqm5", "a b", false, true, 0, {"STYLE", "popup", "alias", "a b", "pal"}},
        {"open vorqm5 parent 65535 alias p", "vorqm5", "p", false, false, 65535, {"parent", "65535", "alias", "p"}},
    };
    for (const Case& c : cases) {
        // Emptied so that the open of this case is at index 0.
        log.opens.clear();
        ASSERT_EQ(send(c.command), 0u) << c.command;
        ASSERT_EQ(log.opens.size(), 1u) << c.command;
        const mcitest::OpenRequest& request = log.opens[0];
        EXPECT_EQ(request.deviceType, c.deviceType) << c.command;
        EXPECT_EQ(request.alias, c.alias) << c.command;
        EXPECT_EQ(request.child, c.child) << c.command;
        EXPECT_EQ(request.popup, c.popup) << c.command;
        EXPECT_EQ(request.parent, c.parent) << c.command;
        EXPECT_EQ(request.words, c.words) << c.command;
        EXPECT_EQ(request.text, c.command) << c.command;
        // Frees the names before the next case opens its device.
        win16::mci::closeAllDevices();
    }
}

// An open is parsed in full before a driver is asked, so an error in its last word leaves no
// device and no logged request. A parent must be an unsigned number of 16 bits: 65535 is accepted,
// while 65536 and -1 are bad integers.
TEST_F(MciTest, RefusesMalformedCommandsBeforeAnyDriverRuns) {
    struct Case {
        const char* command;
        DWORD result;
    } cases[] = {
        {"", MCIERR_MISSING_COMMAND_STRING},
        {"  \t ", MCIERR_MISSING_COMMAND_STRING},
        {"open", MCIERR_MISSING_DEVICE_NAME},
        {"where", MCIERR_MISSING_DEVICE_NAME},
        {"open vorqm5 alias", MCIERR_MISSING_PARAMETER},
        {"open vorqm5 alias \"\"", MCIERR_MISSING_PARAMETER},
        {"open vorqm5 style", MCIERR_MISSING_PARAMETER},
        {"open vorqm5 style sideways", MCIERR_UNRECOGNIZED_KEYWORD},
        {"open vorqm5 parent", MCIERR_MISSING_PARAMETER},
        {"open vorqm5 parent x12", MCIERR_BAD_INTEGER},
        {"open vorqm5 parent -1", MCIERR_BAD_INTEGER},
        {"open vorqm5 parent 65536", MCIERR_BAD_INTEGER},
        {"open vorqm5 alias \"q", MCIERR_NO_CLOSING_QUOTE},
    };
    for (const Case& c : cases) {
        std::string reply;
        EXPECT_EQ(send(c.command, &reply), c.result) << c.command;
        // The send helper fills its buffer with 0x55, so an empty reply means a terminator was
        // written although the command failed.
        EXPECT_EQ(reply, "") << c.command;
    }
    EXPECT_TRUE(log.opens.empty());
    EXPECT_EQ(openDeviceCount(), 0);
    EXPECT_EQ(mciSendString(nullptr, nullptr, 0, 0), DWORD(MCIERR_MISSING_COMMAND_STRING));
}

TEST_F(MciTest, OpenAnswersWhatTheRegistryAndTheDriverSay) {
    // A type may name a driver that is not registered. Opening it then gives the load error, while
    // a type missing from the registry gives an invalid name.
    win16::mci::setDeviceType("vcr", "nodriver");
    EXPECT_EQ(send("open videodisc alias v"), DWORD(MCIERR_INVALID_DEVICE_NAME));
    EXPECT_EQ(send("open vcr alias v"), DWORD(MCIERR_CANNOT_LOAD_DRIVER));
    EXPECT_TRUE(log.opens.empty());

    // The factory now logs the request, makes no device and returns this code, which must reach
    // the caller as it is.
    log.openResult = MCIERR_HARDWARE;
    EXPECT_EQ(send("open vorqm5 alias v"), DWORD(MCIERR_HARDWARE));
    EXPECT_EQ(openDeviceCount(), 0);

    // A failed open leaves the name free.
    log.openResult = 0;
    EXPECT_EQ(send("open vorqm5 alias v"), 0u);
    EXPECT_EQ(openDeviceCount(), 1);
}

// A factory may return 0 and still leave the device pointer empty, and that must count as a failed
// load.
TEST_F(MciTest, ADriverThatGivesNoDeviceCannotBeLoaded) {
    win16::mci::registerDriver("empty", [](const mcitest::OpenRequest&, std::unique_ptr<mcitest::Device>&) { return DWORD(0); });
    win16::mci::setDeviceType("blank", "empty");
    EXPECT_EQ(send("open blank alias b"), DWORD(MCIERR_CANNOT_LOAD_DRIVER));
    // Repeated to show that the failed open did not keep the name b, which would give a duplicate
    // alias here.
    EXPECT_EQ(send("open blank alias b"), DWORD(MCIERR_CANNOT_LOAD_DRIVER));
    EXPECT_EQ(openDeviceCount(), 0);
    // TearDown removes only the driver "fake", so a test that registers another takes it out
    // itself.
    win16::mci::unregisterDriver("empty");
}

// Aliases and bare device types share one set of names. The error follows the second command: a
// taken name gives MCIERR_DUPLICATE_ALIAS when asked for as an alias, and MCIERR_DEVICE_OPEN when
// it is the bare type. One type may be open several times under different names.
TEST_F(MciTest, ANameIsOpenOnceRegardlessOfCase) {
    struct Case {
        const char* first;
        const char* second;
        DWORD result;
    } cases[] = {
        {"open vorqm5 alias q", "open vorqm5 alias q", MCIERR_DUPLICATE_ALIAS},
        {"open vorqm5 alias q", "open overlay alias Q", MCIERR_DUPLICATE_ALIAS},
        {"open overlay", "open vorqm5 alias OVERLAY", MCIERR_DUPLICATE_ALIAS},
        {"open overlay", "open Overlay", MCIERR_DEVICE_OPEN},
        {"open vorqm5 alias overlay", "open overlay", MCIERR_DEVICE_OPEN},
        {"open vorqm5 alias a", "open vorqm5 alias b", 0},
        {"open vorqm5 alias q", "open vorqm5", 0},
    };
    for (const Case& c : cases) {
        log.opens.clear();
        ASSERT_EQ(send(c.first), 0u) << c.first;
        EXPECT_EQ(send(c.second), c.result) << c.second;
        // A refused name stops before the factory, so the log holds the first open alone.
        EXPECT_EQ(log.opens.size(), c.result == 0 ? 2u : 1u) << c.second;
        EXPECT_EQ(openDeviceCount(), c.result == 0 ? 2 : 1) << c.second;
        win16::mci::closeAllDevices();
    }
}

// A device opened with an alias answers to that alone, so "vorqm5" finds nothing here, while the
// overlay opened without one answers to its type.
TEST_F(MciTest, RoutesByAliasOrByTheTypeAsOpened) {
    ASSERT_EQ(send("Open vorqm5 Alias VorrelQM5  "), 0u);
    ASSERT_EQ(send("Open Overlay  "), 0u);

    // The device field is the position of its open in the log: 0 for vorqm5, 1 for overlay. A null
    // verb marks a command that must reach no device. The verb arrives in lower case, the name as
    // the caller wrote it.
    struct Case {
        const char* command;
        DWORD result;
        size_t device;
        const char* verb;
        const char* name;
        std::vector<std::string> words;
    } cases[] = {
        {"Where VorrelQM5 Video ", 0, 0, "where", "VorrelQM5", {"Video"}},
        {"STATUS vorrelqm5 Window Handle", 0, 0, "status", "vorrelqm5", {"Window", "Handle"}},
        {"Save Overlay \"C:\\tmp\\a b.bmp\"  DIB", 0, 1, "save", "Overlay", {"C:\\tmp\\a b.bmp", "DIB"}},
        {"frobnicate OVERLAY", 0, 1, "frobnicate", "OVERLAY", {}},
        {"where vorqm5 video", MCIERR_INVALID_DEVICE_NAME, 0, nullptr, nullptr, {}},
        {"where nobody video", MCIERR_INVALID_DEVICE_NAME, 0, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        log.commands.clear();
        EXPECT_EQ(send(c.command), c.result) << c.command;
        if (!c.verb) {
            EXPECT_TRUE(log.commands.empty()) << c.command;
            continue;
        }
        ASSERT_EQ(log.commands.size(), 1u) << c.command;
        const mcitest::Delivered& got = log.commands[0];
        EXPECT_EQ(got.device, c.device) << c.command;
        EXPECT_EQ(got.command.verb, c.verb) << c.command;
        EXPECT_EQ(got.command.device, c.name) << c.command;
        EXPECT_EQ(got.command.words, c.words) << c.command;
        EXPECT_EQ(got.command.text, c.command) << c.command;
    }
}

TEST_F(MciTest, HandsOnTheDevicesResultsAndCallbackUnchanged) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    for (DWORD result : {DWORD(MCIERR_UNRECOGNIZED_COMMAND), DWORD(MCIERR_UNRECOGNIZED_KEYWORD), DWORD(0xFFFF86D4), DWORD(0x10107)}) {
        // The result is captured by value because the lambda stays in the log after the loop
        // variable is gone.
        log.answer = [result](const mcitest::Command&, std::string&) { return result; };
        EXPECT_EQ(send("save q x.bmp"), result);
    }
    // Errors from a command do not close the device.
    EXPECT_EQ(openDeviceCount(), 1);
    // The last answer of the loop is still in place, and a null reply buffer does not keep the
    // command from the device.
    EXPECT_EQ(mciSendString("where q video", nullptr, 0, 0x1234), DWORD(0x10107));
    EXPECT_EQ(log.commands.back().command.callback, 0x1234);
}

// The length counts the terminator, so 5 gives the four characters "0 0 " and 12 is the least that
// holds the whole reply. A cut reply is no error.
TEST_F(MciTest, CutsTheReplyToTheCallersLength) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    log.answer = [](const mcitest::Command&, std::string& reply) {
        reply = "0 0 768 576";
        return DWORD(0);
    };
    struct Case {
        UINT length;
        const char* reply;
    } cases[] = {{1, ""}, {2, "0"}, {5, "0 0 "}, {11, "0 0 768 57"}, {12, "0 0 768 576"}, {64, "0 0 768 576"}};
    for (const Case& c : cases) {
        char reply[64];
        memset(reply, 0x55, sizeof reply);
        EXPECT_EQ(mciSendString("where q video", reply, c.length, 0), 0u);
        EXPECT_STREQ(reply, c.reply) << c.length;
        // The byte after the terminator must keep its fill, even when the caller gave more room.
        EXPECT_EQ(reply[strlen(c.reply) + 1], 0x55) << c.length;
    }
    // With a length of 0 not even a terminator may be written, and a null buffer is accepted
    // whatever the length says.
    char untouched = 0x55;
    EXPECT_EQ(mciSendString("where q video", &untouched, 0, 0), 0u);
    EXPECT_EQ(untouched, 0x55);
    EXPECT_EQ(mciSendString("where q video", nullptr, 64, 0), 0u);
}

TEST_F(MciTest, RefusesACommandOver255CharactersWhole) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    std::string prefix = "save q ";
    // The limit covers the whole command: 7 characters of prefix and 248 of filler make 255.
    std::string fits = prefix + std::string(255 - prefix.size(), 'f');
    std::string over = fits + "g";
    EXPECT_EQ(send(fits), 0u);
    ASSERT_EQ(log.commands.size(), 1u);
    EXPECT_EQ(log.commands[0].command.text, fits);

    std::string reply;
    EXPECT_EQ(send(over, &reply), DWORD(MCIERR_PARAM_OVERFLOW));
    EXPECT_EQ(reply, "");
    // The limit holds for open as well, which has 19 characters before the 250 of the alias.
    EXPECT_EQ(send("open overlay alias " + std::string(250, 'a')), DWORD(MCIERR_PARAM_OVERFLOW));
    // Neither long command reached the driver, not even in a shortened form.
    EXPECT_EQ(log.commands.size(), 1u);
    EXPECT_EQ(log.opens.size(), 1u);
}

// The device receives close like other commands, and it is destroyed only if it answers 0. After
// an error it stays open and keeps its name.
TEST_F(MciTest, ASuccessfulCloseDestroysTheDeviceAndFreesItsName) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    log.answer = [](const mcitest::Command& command, std::string&) { return DWORD(MCIERR_HARDWARE); };
    EXPECT_EQ(send("close q"), DWORD(MCIERR_HARDWARE));
    EXPECT_EQ(openDeviceCount(), 1);
    EXPECT_EQ(log.destroyed, 0);

    // With no answer set, the fake device returns 0 to whatever it gets.
    log.answer = nullptr;
    EXPECT_EQ(send("CLOSE Q"), 0u);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(openDeviceCount(), 0);
    EXPECT_EQ(send("where q video"), DWORD(MCIERR_INVALID_DEVICE_NAME));
    // The name is free for a device of another type too.
    EXPECT_EQ(send("open overlay alias q"), 0u);
}

TEST_F(MciTest, CloseAllDevicesDestroysEveryOne) {
    ASSERT_EQ(send("open vorqm5 alias a"), 0u);
    ASSERT_EQ(send("open vorqm5 alias b"), 0u);
    ASSERT_EQ(send("open overlay"), 0u);
    EXPECT_EQ(openDeviceCount(), 3);
    win16::mci::closeAllDevices();
    EXPECT_EQ(openDeviceCount(), 0);
    // The fake's destructor does the counting, so this shows the objects are gone and not merely
    // unlisted.
    EXPECT_EQ(log.destroyed, 3);
    EXPECT_EQ(send("where overlay video"), DWORD(MCIERR_INVALID_DEVICE_NAME));
}

// Exceptions from driver code must not leave mciSendString. std::bad_alloc becomes the
// out-of-memory code, and std::runtime_error the hardware code.
TEST_F(MciTest, TurnsADevicesExceptionIntoAnError) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    log.answer = [](const mcitest::Command&, std::string& reply) -> DWORD {
        // Set before the throw to show that a half-made reply is not handed to the caller.
        reply = "half";
        throw std::bad_alloc();
    };
    std::string reply;
    EXPECT_EQ(send("where q video", &reply), DWORD(MCIERR_OUT_OF_MEMORY));
    EXPECT_EQ(reply, "");
    log.answer = [](const mcitest::Command&, std::string&) -> DWORD { throw std::runtime_error("board unplugged"); };
    EXPECT_EQ(send("where q video"), DWORD(MCIERR_HARDWARE));
    // The device stays open after it has thrown.
    EXPECT_EQ(openDeviceCount(), 1);

    win16::mci::registerDriver("throws", [](const mcitest::OpenRequest&, std::unique_ptr<mcitest::Device>&) -> DWORD {
        throw std::runtime_error("no board");
    });
    win16::mci::setDeviceType("broken", "throws");
    EXPECT_EQ(send("open broken alias z"), DWORD(MCIERR_HARDWARE));
    // The factory that threw must not leave the name z taken.
    EXPECT_EQ(send("open vorqm5 alias z"), 0u);
    win16::mci::unregisterDriver("throws");
}

// mciSendString is entered again from inside a device's command, for another device and for the
// very one that is running. State or a lock held across the device call must allow for that.
TEST_F(MciTest, ADeviceMaySendCommandsWhileItRuns) {
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    ASSERT_EQ(send("open overlay alias other"), 0u);
    log.answer = [](const mcitest::Command& command, std::string& reply) {
        // Ends the recursion: the inner status commands come back to this same lambda and must not
        // send more.
        if (command.verb != "where") return DWORD(0);
        char inner[32];
        DWORD result = mciSendString("status other mode", inner, sizeof inner, 0);
        // The results are combined with OR, so a failure of either inner command shows in the
        // outer result.
        result |= mciSendString("status q mode", inner, sizeof inner, 0);
        reply = "inner done";
        return result;
    };
    std::string reply;
    EXPECT_EQ(send("where q video", &reply), 0u);
    EXPECT_EQ(reply, "inner done");
    // The outer where and the two inner status commands.
    EXPECT_EQ(log.commands.size(), 3u);
}

}  // namespace
