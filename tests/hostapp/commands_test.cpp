/*
 * Calls the functions behind the host's subcommands directly, with options in and two string
 * streams out, and checks the exit status together with the text. Unlike a run of the program,
 * this lets a test look into the Win16 layer afterwards, at its message boxes, trace lines and
 * live memory blocks. That layer's state belongs to the process, so the tests clear or set what
 * they depend on. The commands work on the real capture module and its MCI device.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "commands.h"
#include "png_reading.h"
#include "qm5host/module_loader.h"
#include "win16/mci_driver.h"
#include "win16/testing.h"

namespace {

using namespace qm5host;

TEST(ParseWindowsVersion, MinorHasTwoDecimalPlaces) {
    struct Case {
        const char* text;
        // A single digit counts as tenths: 3.1 and 3.10 both give minor 10, while 3.11 gives 11.
        int major, minor;
    } good[] = {{"3.0", 3, 0}, {"3.1", 3, 10}, {"3.10", 3, 10}, {"3.11", 3, 11}, {"3.95", 3, 95}, {"4.0", 4, 0}};
    for (const auto& c : good) {
        auto v = parseWindowsVersion(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->major, c.major) << c.text;
        EXPECT_EQ(v->minor, c.minor) << c.text;
    }
    for (const char* bad : {"", "3", "3.", ".1", "3.100", "x.1", "3.1a", "300.0"})
        EXPECT_FALSE(parseWindowsVersion(bad)) << bad;
}

struct Output {
    std::ostringstream out, err;
};

TEST(InfoCommand, DescribesTheModule) {
    Output o;
    ASSERT_EQ(runInfo({QM5_MODULE_PATH, {}}, o.out, o.err), 0) << o.err.str();
    std::string text = o.out.str();
    for (const char* expected : {"module: QM5Capt\n", "description: QM5 Capture Photoshop Plugin Module\n",
                                 "heap size: 0\n", "ENTRYPOINT1", "nonresident", "WEP", "PIMI",
                                 "acquire menu: Vorrel QM5 Capture...\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
}

TEST(InfoCommand, DumpsHostResourcesByteForByte) {
    // The explicit length of 32 is needed because the literal holds zero bytes, at the first of
    // which a plain conversion would stop.
    const std::string pimi("\3\0Acquire\0\4\0\0\0\0\0\x10\0\0\0\xff\xff    \0\0\0\0\0\0", 32);
    const std::string title("\3\0Vorrel QM5 Capture...\0\0\0\0\0\0\0\0\0", 32);
    struct Case {
        const char* which;
        std::string bytes;
    } cases[] = {{"PIMI/1", pimi}, {"pimi/1", pimi}, {"_8BAM/1", title}};
    for (const auto& c : cases) {
        Output o;
        ASSERT_EQ(runInfo({QM5_MODULE_PATH, c.which}, o.out, o.err), 0) << o.err.str();
        // The comparison is exact, so a dump may add nothing of its own, not even a line end.
        EXPECT_EQ(o.out.str(), c.bytes) << c.which;
    }
}

TEST(InfoCommand, FailuresSayWhat) {
    struct Case {
        InfoOptions options;
        const char* says;
    } cases[] = {
        {{"/nonexistent/QM5Capt.8ba", {}}, "/nonexistent/QM5Capt.8ba"},
        {{QM5_MODULE_PATH, "PIMI/2"}, "no resource PIMI/2"},
        {{QM5_MODULE_PATH, "PIMI"}, "TYPE/NAME"},
    };
    for (const auto& c : cases) {
        Output o;
        EXPECT_NE(runInfo(c.options, o.out, o.err), 0);
        EXPECT_NE(o.err.str().find(c.says), std::string::npos) << o.err.str();
    }
}

TEST(ListCommand, ShowsTheMenuTitleOfEachModule) {
    Output o;
    EXPECT_EQ(runList({{QM5_BIN_DIR}}, o.out, o.err), 0) << o.err.str();
    // rfind with position 0 can match only at the start, so the title has to open the first line.
    EXPECT_EQ(o.out.str().rfind("Vorrel QM5 Capture...\t", 0), 0u) << o.out.str();

    Output missing;
    EXPECT_NE(runList({{"/nonexistent"}}, missing.out, missing.err), 0);
    EXPECT_NE(missing.err.str().find("/nonexistent"), std::string::npos);
}

TEST(LoadAcquisitionModule, HandsTheFoundModuleBackLoadedForTheCommandToShare) {
    std::unique_ptr<ModuleHandle> found = loadAcquisitionModule({QM5_BIN_DIR});
    ASSERT_TRUE(found && found->instance());
    EXPECT_EQ(found->path().filename(), "QM5Capt.8ba");
    ModuleHandle again(found->path());
    // The first handle is still alive here, so an equal instance means that the second one shares
    // the load.
    EXPECT_EQ(again.instance(), found->instance()) << "loaded a second time";
}

class CallCommand : public ::testing::Test {
protected:
    void SetUp() override {
        win16::automation::setMessageBoxEcho(false);
        win16::testing::clearMessageBoxes();
    }
    void TearDown() override { win16::testing::resetFaults(); }

    // Finds the first line that starts with the name, a colon and a space, and returns what
    // follows: "depth: 8" gives "8". The colon keeps a name from matching a longer one, and
    // "(missing)" makes an absent field fail with a readable value.
    std::string field(const std::string& name) {
        std::istringstream lines(o.out.str());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
        return "(missing)";
    }

    Output o;
};

TEST_F(CallCommand, PrepareOnOldWindowsAnswers101WithItsBox) {
    // The call fails but its fields are still printed, and maxData keeps the 1000 it was given.
    CallOptions options{QM5_MODULE_PATH, 4, 1000, 0, WindowsVersion{3, 0}};
    EXPECT_NE(runCall(options, o.out, o.err), 0);
    EXPECT_EQ(field("result"), "101");
    EXPECT_EQ(field("maxData"), "1000");
    auto boxes = win16::testing::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Vorrel QM5 Capture Error");
    EXPECT_NE(boxes[0].text.find("(101,0x65)"), std::string::npos) << boxes[0].text;
}

TEST_F(CallCommand, PrepareShowsTheImageDescription) {
    // The module lowers the offered 1000000 bytes to 66816. The 640 comes back in rowBytes: 640
    // pixels of three bytes make 1920.
    CallOptions options{QM5_MODULE_PATH, 4, 1000000, 640, std::nullopt};
    EXPECT_EQ(runCall(options, o.out, o.err), 0) << o.err.str();
    struct Expected {
        const char* name;
        const char* value;
    } fields[] = {{"result", "0"},     {"maxData", "66816"}, {"imageMode", "3"},  {"depth", "8"},
                  {"planes", "3"},     {"colBytes", "3"},    {"rowBytes", "1920"}, {"planeBytes", "1"},
                  {"loPlane", "0"},    {"hiPlane", "2"},     {"planeMap", "2 1 0"}};
    for (const auto& f : fields) EXPECT_EQ(field(f.name), f.value) << f.name;
    EXPECT_TRUE(win16::testing::messageBoxes().empty());
}

TEST_F(CallCommand, UnknownSelectorAnswersMinus30000) {
    CallOptions options{QM5_MODULE_PATH, 5, 1048576, 0, std::nullopt};
    EXPECT_NE(runCall(options, o.out, o.err), 0);
    EXPECT_EQ(field("result"), "-30000");
}

TEST(AboutCommand, ShowsTheBoxSavesTheScreenAndClosesIt) {
    win16::automation::setMessageBoxEcho(false);
    // The trace is searched for a complaint further down, so lines from earlier tests have to go
    // first.
    win16::testing::clearTrace();
    const auto shot = std::filesystem::temp_directory_path() / ("qm5host-about-" + std::to_string(getpid()) + ".png");
    int blocks = win16::testing::liveGlobalBlocks();
    Output o;
    AboutOptions options{QM5_MODULE_PATH, ScreenSize{640, 480}, shot, false};
    EXPECT_EQ(runAbout(options, o.out, o.err), 0) << o.err.str();
    EXPECT_EQ(o.out.str(), "result: 0\n");
    EXPECT_EQ(o.err.str(), "");
    qm5host::RgbImage screen = readPng(shot);
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
    // The box's grey panel sits in the middle of the screen.
    const size_t centre = (size_t(240) * 640 + 320) * 3;
    ASSERT_GT(screen.pixels.size(), centre + 2);
    EXPECT_EQ(screen.pixels[centre + 1], 192);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks) << "the module's block stays behind";
    for (const std::string& line : win16::testing::traceLines())
        EXPECT_EQ(line.find("nothing can reach it"), std::string::npos) << "the host never closed the box: " << line;
    std::filesystem::remove(shot);
    // The options asked for 640 x 480; this sets the size for whatever runs next in the process.
    win16::automation::setScreenSize(1024, 768);
}

class MciCommand : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(installDevices({}, o.err)) << o.err.str(); }
    // Closes devices even when a test stops halfway, so the next one finds none open.
    void TearDown() override { win16::mci::closeAllDevices(); }

    Output o;
};

TEST_F(MciCommand, DrivesTheBoardFromOpenToClose) {
    auto file = std::filesystem::temp_directory_path() / "qm5host-mci-test.bmp";
    // A file from an earlier run would satisfy the checks below even if nothing were saved.
    std::filesystem::remove(file);
    MciOptions options{{"open vorqm5 alias q", "where q video", "save q " + file.string(), "close q"}};
    EXPECT_EQ(runMci(options, o.out, o.err), 0) << o.out.str() << o.err.str();
    std::string text = o.out.str();
    size_t zeros = 0;
    // Counts the successes, one for each of the four commands; the line end in the pattern keeps
    // longer codes that begin with 0 from counting.
    for (size_t at = text.find("result: 0\n"); at != std::string::npos; at = text.find("result: 0\n", at + 1)) ++zeros;
    EXPECT_EQ(zeros, 4u) << text;
    EXPECT_NE(text.find("reply: 0 0 768 576\n"), std::string::npos) << text;

    std::ifstream saved(file, std::ios::binary);
    char header[30] = {};
    saved.read(header, sizeof header);
    EXPECT_EQ(std::string(header, 2), "BM");
    // A bitmap's file header takes 14 bytes, so the information header's size starts at 14 and its
    // bit count at 14 + 14 = 28. Both are little-endian, and the low byte is enough for 40 and 24.
    EXPECT_EQ(header[14], 40) << "a 40-byte information header";
    EXPECT_EQ(header[28], 24) << "24 bits per pixel";
    std::filesystem::remove(file);
}

TEST_F(MciCommand, FailuresShowTheirCodeAndText) {
    // No device was opened under this name, so the command has nothing to address and must answer
    // with a code and a text.
    MciOptions options{{"where nothing video"}};
    EXPECT_NE(runMci(options, o.out, o.err), 0);
    EXPECT_NE(o.out.str().find("result: 263\nerror: "), std::string::npos) << o.out.str();
}

}  // namespace
