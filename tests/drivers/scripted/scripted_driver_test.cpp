/*
 * Sends MCI command strings through the fixture and checks both what the scripted driver recorded
 * and what it replied. An answer queued with queueAnswer is used first, one per command in order.
 * Once the queue is empty, the driver's options supply the reply, and without those a command
 * gives 0 and an empty text. The record and the queue outlive a single device, so the fixture
 * resets them around each test.
 */
#include <gtest/gtest.h>

#include "scripted_fixture.h"

namespace {

using drivers::scripted::queueAnswer;
using drivers::scripted::received;
using scriptedtest::ScriptedTest;

TEST_F(ScriptedTest, RecordsEveryCommandAsSent) {
    const char* commands[] = {
        "Open vorqm5 Alias VorrelQM5  ",
        "Where VorrelQM5 Video ",
        "Save VorrelQM5 \"C:\\a b.bmp\" ",
        "Close VorrelQM5  ",
    };
    for (const char* command : commands) EXPECT_EQ(send(command), 0u) << command;
    auto got = received();
    ASSERT_EQ(got.size(), std::size(commands));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].text, commands[i]);
    // The verb is compared in lower case while the device keeps its spelling. The remaining words
    // leave out both, and a quoted path counts as one word without its quotes.
    EXPECT_EQ(got[0].verb, "open");
    EXPECT_EQ(got[0].device, "vorqm5");
    EXPECT_EQ(got[0].words, (std::vector<std::string>{"Alias", "VorrelQM5"}));
    EXPECT_EQ(got[2].verb, "save");
    EXPECT_EQ(got[2].device, "VorrelQM5");
    EXPECT_EQ(got[2].words, (std::vector<std::string>{"C:\\a b.bmp"}));
    // The Close at the end of the list must have released the device that the Open created.
    EXPECT_EQ(win16::mci::openDeviceCount(), 0);
}

TEST_F(ScriptedTest, AnswersInOrderThenZeroAndNothing) {
    queueAnswer(MCIERR_INVALID_DEVICE_NAME);
    queueAnswer(0);
    queueAnswer(0, "0 0 640 480");
    // As a signed 32-bit number this is -31020, the code copyFile gives for a target it cannot
    // write. A reply queued with a failing result still reaches the caller.
    queueAnswer(0xFFFF86D4, "ignored by callers");
    struct Step {
        const char* command;
        DWORD result;
        const char* reply;
    } steps[] = {
        {"Open vorqm5 Alias VorrelQM5  ", MCIERR_INVALID_DEVICE_NAME, ""},
        {"Open Overlay  ", 0, ""},
        {"Where Overlay Video ", 0, "0 0 640 480"},
        {"Save Overlay x.bmp  DIB", 0xFFFF86D4, "ignored by callers"},
        {"Where Overlay Video ", 0, ""},
        {"Status Overlay Window Handle ", 0, ""},
    };
    for (const Step& step : steps) {
        std::string reply;
        EXPECT_EQ(send(step.command, &reply), step.result) << step.command;
        EXPECT_EQ(reply, step.reply) << step.command;
    }
    EXPECT_EQ(received().size(), std::size(steps));
    // The first Open was answered with an error and so leaves no device behind; only Overlay
    // remains open. That failed Open still counts among the received commands above.
    EXPECT_EQ(win16::mci::openDeviceCount(), 1);
}

TEST_F(ScriptedTest, OptionsAnswerWhereAndTheWindowHandle) {
    // These options are returned as plain text, so the handle stays the decimal string 4660. The
    // window option answers only the full "window handle" question: "status q window" alone gets
    // an empty reply.
    win16::mci::setDriverOption("scripted", "where", "0 0 768 576");
    win16::mci::setDriverOption("scripted", "window", "4660");
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    struct Case {
        const char* command;
        const char* reply;
    } cases[] = {
        {"where q video", "0 0 768 576"},
        {"Status Q Window Handle", "4660"},
        {"status q window", ""},
        {"status q mode", ""},
        {"window q state show", ""},
    };
    for (const Case& c : cases) {
        std::string reply;
        EXPECT_EQ(send(c.command, &reply), 0u) << c.command;
        EXPECT_EQ(reply, c.reply) << c.command;
    }
    // A queued answer comes before the options.
    queueAnswer(0, "1 2 3 4");
    std::string reply;
    EXPECT_EQ(send("where q video", &reply), 0u);
    EXPECT_EQ(reply, "1 2 3 4");
}

TEST_F(ScriptedTest, SaveCopiesTheGivenFileVerbatim) {
    // The explicit length keeps the bytes after the NUL, where a C string would end at BM. The
    // 0xff and the \r\n would reveal a copy made as text.
    std::string bitmap("BM\0\x01\xff\r\n tail", 11);
    scriptedtest::writeFile(dir / "source.bmp", bitmap);
    win16::mci::setDriverOption("scripted", "save", (dir / "source.bmp").string());
    ASSERT_EQ(send("open overlay"), 0u);
    for (const char* form : {"", "  DIB", "  Format Windows Bitmap 24"}) {
        std::string target = (dir / "frame one.bmp").string();
        // Without this, a form that copied nothing would pass on the file left by the form before
        // it.
        std::filesystem::remove(target);
        EXPECT_EQ(send("Save Overlay \"" + target + "\"" + form), 0u) << form;
        EXPECT_EQ(scriptedtest::readFile(target), bitmap) << form;
    }
    EXPECT_EQ(send("save overlay"), DWORD(MCIERR_MISSING_PARAMETER));
    // The refused save adds nothing: the folder holds just the source and the one target.
    EXPECT_EQ(filesIn(dir), 2);
}

TEST_F(ScriptedTest, WithoutTheSaveOptionASaveWritesNothing) {
    ASSERT_EQ(send("open overlay"), 0u);
    EXPECT_EQ(send("save overlay " + (dir / "x.bmp").string()), 0u);
    EXPECT_EQ(filesIn(dir), 0);
}

TEST_F(ScriptedTest, IsReachableFromASettingsFile) {
    scriptedtest::writeFile(dir / "source.bmp", "pixels");
    scriptedtest::writeFile(dir / "qm5.ini",
                            "[mci]\nvorqm5=nothere\noverlay=Scripted\n[SCRIPTED]\nSave=" + (dir / "source.bmp").string() +
                                "\nwhere=0 0 768 576\nwindow=77\n");
    // SetUp mapped both device names to the scripted driver. Clearing that makes the answers below
    // depend on the settings file.
    win16::mci::clearRegistry();
    std::string error;
    ASSERT_TRUE(win16::mci::loadSettings((dir / "qm5.ini").string(), &error)) << error;

    EXPECT_EQ(send("Open vorqm5 Alias VorrelQM5  "), DWORD(MCIERR_CANNOT_LOAD_DRIVER));
    EXPECT_EQ(send("Open Overlay Style Child Parent  12 "), 0u);
    std::string reply;
    EXPECT_EQ(send("Where Overlay Video ", &reply), 0u);
    EXPECT_EQ(reply, "0 0 768 576");
    EXPECT_EQ(send("Status Overlay Window Handle ", &reply), 0u);
    EXPECT_EQ(reply, "77");
    EXPECT_EQ(send("Save Overlay " + (dir / "out.bmp").string() + "  DIB"), 0u);
    EXPECT_EQ(scriptedtest::readFile(dir / "out.bmp"), "pixels");
    EXPECT_EQ(send("Close Overlay  "), 0u);
}

TEST_F(ScriptedTest, ResetForgetsCommandsAndAnswers) {
    queueAnswer(MCIERR_HARDWARE);
    EXPECT_EQ(send("open vorqm5 alias q"), DWORD(MCIERR_HARDWARE));
    // This answer is left unused on purpose: had reset kept it, the next open would fail with it.
    queueAnswer(MCIERR_HARDWARE);
    drivers::scripted::reset();
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(send("open vorqm5 alias q"), 0u);
    EXPECT_EQ(received().size(), 1u);
}

}  // namespace
