/*
 * Runs the acquire command in-process through runAcquire and judges it by its status, its two
 * output streams, the image it writes and what it leaves behind. One group of tests loads a
 * scripted module that can be told to fail at a given step; the other loads the real capture
 * module over emulated devices. The fixture gives each test empty output and TMP folders and
 * clears driver settings and message boxes, which are shared by the whole process. Tables that run
 * several cases must therefore clean up between them.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "commands.h"
#include "sources/test_pattern.h"
#include "fake_script.h"
#include "image_writers.h"
#include "png_reading.h"
#include "qm5host/module_loader.h"
#include "win16/mci_driver.h"
#include "win16/testing.h"

namespace {

namespace fs = std::filesystem;
using namespace qm5host;

// Directory order is unspecified, so the names are sorted before tests compare them with a fixed
// list. The folder must exist, or the iterator throws.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// A fresh folder for the image and another as the platform's TMP, so that any
// file a run leaves behind shows.
class AcquireCommand : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side apart, and remove_all clears what
    // an earlier process with the same id may have left.
    void SetUp() override {
        root = fs::temp_directory_path() / ("qm5host-acquire-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "out");
        fs::create_directories(root / "tmp");
        const char* old = std::getenv("TMP");
        // Copied into a string, because the pointer from getenv need not stay valid once setenv
        // replaces the value.
        if (old) oldTmp = old;
        setenv("TMP", (root / "tmp").c_str(), 1);
        win16::automation::setMessageBoxEcho(false);
        win16::testing::clearMessageBoxes();
        // Driver options such as the video source outlive a run in one process.
        win16::mci::clearRegistry();
    }
    // Puts the process back as it was for later tests. An empty optional means TMP was not set at
    // all, which differs from set but empty, so it is then removed.
    void TearDown() override {
        if (oldTmp) setenv("TMP", oldTmp->c_str(), 1);
        else unsetenv("TMP");
        win16::automation::setMessageBoxEcho(true);
        win16::testing::resetFaults();
        fs::remove_all(root);
    }

    // Both streams are emptied first, so checks after a run see that run's text and nothing older.
    int run(AcquireOptions options) {
        out.str({});
        err.str({});
        return runAcquire(options, out, err);
    }
    // The usual starting point: the given module and a file name in the out folder, with the
    // remaining options at their defaults. Tests change what they need before the run.
    AcquireOptions options(const fs::path& module, const char* output) {
        AcquireOptions o;
        o.module = module;
        o.output = root / "out" / output;
        return o;
    }

    fs::path root;
    std::optional<std::string> oldTmp;
    std::ostringstream out, err;
};

// Adds a module whose answers the test dictates. The script goes straight into the loaded module,
// and the command then loads the same module by its path and meets that script.
class AcquireWithScriptedModule : public AcquireCommand {
protected:
    void script(const FakeScript& s) {
        // Loaded at the first script and reused by later ones. The assertion below leaves only
        // this helper when loading fails; the test itself goes on, with the failure recorded.
        if (!fake) fake = std::make_unique<ModuleHandle>(FAKE_MODULE_PATH);
        ASSERT_TRUE(fake->instance()) << fake->error();
        CallFarProc<void(const FakeScript*)>(GetProcAddress(fake->instance(), "FAKESCRIPT"), &s);
    }
    // Held across the run, so that the script survives the command's own load.
    std::unique_ptr<ModuleHandle> fake;
};

// Each case changes one answer of an otherwise good script and expects a status, a piece of text
// and exactly the files that status allows.
TEST_F(AcquireWithScriptedModule, ExitsZeroOnlyWhenTheImageIsWritten) {
    struct Case {
        const char* what;
        void (*change)(FakeScript&);
        int status;
        const char* says;  // on standard error, or on standard output for success
    } cases[] = {
        {"a whole image", [](FakeScript&) {}, 0, "wrote "},
        {"cancelled", [](FakeScript& s) { s.startResult = 1; }, 1, "cancelled (result 1)"},
        {"Prepare fails", [](FakeScript& s) { s.prepareResult = -108; }, 1, "Prepare answered -108"},
        {"Start fails", [](FakeScript& s) { s.startResult = 105; }, 1, "Start answered 105"},
        {"a row fails", [](FakeScript& s) { s.continueFailCall = 2; }, 1, "Continue answered 108 in call 2"},
        {"a malformed description", [](FakeScript& s) { s.blockBytes = 4; }, 1, "are refused: the description"},
    };
    for (const Case& c : cases) {
        // A fresh script per case, so that one case's failure does not carry over into the next.
        FakeScript s;
        c.change(s);
        script(s);
        int status = run(options(FAKE_MODULE_PATH, "image.bmp"));
        EXPECT_EQ(status, c.status) << c.what << "\n" << err.str();
        // Success is announced on standard output and failures on standard error, so the text is
        // looked for in the stream that fits the expected status.
        std::string said = c.status == 0 ? out.str() : err.str();
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        std::vector<std::string> expected;
        if (c.status == 0) expected.push_back("image.bmp");
        EXPECT_EQ(namesIn(root / "out"), expected) << c.what;
        EXPECT_TRUE(namesIn(root / "tmp").empty()) << c.what;
        // Makes the folder empty for the next case. Removing a file that does not exist is not an
        // error here.
        fs::remove(root / "out" / "image.bmp");
        if (c.status != 0) {
            EXPECT_NE(err.str().find("no image written"), std::string::npos) << c.what;
        }
    }
}

// The screenshot is part of what was asked: without it the run fails, and a
// failed run writes no image, so what stood at the output stays.
TEST_F(AcquireWithScriptedModule, AMissingScreenshotLeavesTheOutputAsItWas) {
    script(FakeScript{});  // a module without a capture dialog: nothing to take a screenshot of
    AcquireOptions o = options(FAKE_MODULE_PATH, "image.bmp");
    o.screenshot = root / "out" / "screen.png";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // run starts.
    std::ofstream(o.output) << "earlier";
    EXPECT_EQ(run(o), 1);
    EXPECT_NE(err.str().find("no image written, as the screenshot is missing"), std::string::npos) << err.str();
    std::ifstream in(o.output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
    // Neither a screenshot nor a second image may appear beside the old file.
    EXPECT_EQ(namesIn(root / "out"), std::vector<std::string>{"image.bmp"});
    EXPECT_TRUE(namesIn(root / "tmp").empty());
}

TEST_F(AcquireWithScriptedModule, WritesTheDeliveredPictureInTheChosenFormat) {
    FakeScript s;
    s.width = 6;
    s.height = 3;
    script(s);
    AcquireOptions o = options(FAKE_MODULE_PATH, "picture.ppm");
    o.showProgress = true;
    ASSERT_EQ(run(o), 0) << err.str();
    // The bar is redrawn in place after a carriage return, so the search is for its last state. It
    // goes to standard error, which keeps standard output to the two lines compared below.
    EXPECT_NE(err.str().find("\racquiring [##############################] 100% (3 of 3 rows)\n"), std::string::npos)
        << err.str();
    // Built from fakeSample in the order top row first, left to right, three samples a pixel.
    // Comparing whole encoded files then checks size, order and samples together.
    RgbImage expected{6, 3, {}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c) expected.pixels.push_back(fakeSample(x, y, c));
    std::ifstream in(root / "out" / "picture.ppm", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, encodeImage(expected, ImageFormat::Ppm));
    EXPECT_EQ(out.str(), "result: 0\nwrote " + (root / "out" / "picture.ppm").string() + " (6 x 3)\n");
}

// Status 2 marks an output that cannot be used, status 1 a module that cannot be loaded. The odd
// targets are put in root and not in out, so out must stay empty in all the cases.
TEST_F(AcquireCommand, RefusesWhatCannotWorkBeforeLoadingAnything) {
    ASSERT_EQ(mkfifo((root / "fifo.png").c_str(), 0600), 0);
    fs::create_directory(root / "folder.png");
    // The expected text calls this a character device, so the check has to look through the link
    // at its target.
    fs::create_symlink("/dev/null", root / "null.png");
    auto at = [&](const fs::path& output) {
        AcquireOptions o = options(QM5_MODULE_PATH, "unused.png");
        o.output = output;
        return o;
    };
    struct Case {
        AcquireOptions options;
        int status;
        const char* says;
    } cases[] = {
        {options(QM5_MODULE_PATH, "capture.jpg"), 2, ".png, .bmp or .ppm"},
        {options(QM5_MODULE_PATH, "missing/capture.png"), 2, "no such folder"},
        {options("/nonexistent/QM5Capt.8ba", "capture.png"), 1, "/nonexistent/QM5Capt.8ba"},
        {at(root / "fifo.png"), 2, "fifo.png is a FIFO, not a regular file; it is left as it is"},
        {at(root / "folder.png"), 2, "folder.png is a folder, not a regular file"},
        {at(root / "null.png"), 2, "null.png is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.options), c.status) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_TRUE(namesIn(root / "out").empty());
    }
    // A refusal must not replace or remove what stood there: the pipe, the empty folder and the
    // link itself have to survive.
    EXPECT_TRUE(fs::is_fifo(root / "fifo.png"));
    EXPECT_TRUE(fs::is_empty(root / "folder.png"));
    EXPECT_TRUE(fs::is_symlink(root / "null.png"));
}

// The real module, end to end: the capture dialog over the board's live video,
// OK pressed headless, the saved frame delivered row by row.
TEST_F(AcquireCommand, TheModuleDeliversExactlyTheStillImageItWasShown) {
    RgbImage source{96, 64, {}};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            for (int c = 0; c < 3; ++c) source.pixels.push_back(uint8_t(x * 2 + y * 3 * c + c * 50));
    std::string why;
    ASSERT_TRUE(writeImage(source, root / "source.png", &why)) << why;

    AcquireOptions o = options(QM5_MODULE_PATH, "capture.png");
    // The still image takes the place of the live picture. PNG is lossless, so the delivered
    // pixels can be required to equal the source exactly.
    o.devices.source = (root / "source.png").string();
    o.screenshot = root / "out" / "screen.png";
    ASSERT_EQ(run(o), 0) << err.str();
    RgbImage got = readPng(root / "out" / "capture.png");
    EXPECT_EQ(got.width, 96);
    EXPECT_EQ(got.height, 64);
    EXPECT_TRUE(got.pixels == source.pixels);
    // The screenshot is 1024 pixels wide and the capture 96, so one cannot pass for the other.
    EXPECT_EQ(readPng(root / "out" / "screen.png").width, 1024);
    EXPECT_TRUE(namesIn(root / "tmp").empty());
    EXPECT_TRUE(win16::testing::messageBoxes().empty());
}

// Crosses the button pressed with the devices available. Whatever the outcome, no temporary file
// and no open device may remain, and the number of message boxes must be exact.
TEST_F(AcquireCommand, TheModuleEndsCleanlyHoweverTheDialogGoes) {
    // An [mci] section without entries, so no video device is registered from it.
    fs::path noDevices = root / "no-devices.ini";
    std::ofstream(noDevices) << "[mci]\n";
    struct Case {
        const char* what;
        DialogPress press;
        DeviceChoice device;
        bool noDevice;
        int status;
        const char* result;
        int width, height;
        size_t boxes;
    } cases[] = {
        {"the board's test pattern", DialogPress::Ok, DeviceChoice::Board, false, 0, "result: 0\n", 768, 576, 0},
        {"the fallback overlay device", DialogPress::Ok, DeviceChoice::OverlayOnly, false, 0, "result: 0\n", 640, 480,
         0},
        {"cancelled", DialogPress::Cancel, DeviceChoice::Board, false, 1, "result: 1\n", 0, 0, 0},
        // Six boxes of the dialog's start, two of the save, one of Start's open.
        {"no device at all, OK", DialogPress::Ok, DeviceChoice::Board, true, 1, "result: 103\n", 0, 0, 9},
        {"no device at all, Cancel", DialogPress::Cancel, DeviceChoice::Board, true, 1, "result: 1\n", 0, 0, 7},
    };
    for (const Case& c : cases) {
        win16::testing::clearMessageBoxes();
        AcquireOptions o = options(QM5_MODULE_PATH, "capture.png");
        o.press = c.press;
        o.device = c.device;
        if (c.noDevice) {
            // Devices registered by the earlier cases would otherwise still be there, and the
            // settings file could not make them go away.
            win16::mci::clearRegistry();
            o.devices.settings = noDevices;
        }
        EXPECT_EQ(run(o), c.status) << c.what << "\n" << err.str();
        // Only the start of the output is compared, since a successful run adds a line about the
        // written file.
        EXPECT_EQ(out.str().substr(0, std::string(c.result).size()), c.result) << c.what;
        if (c.status == 0) {
            RgbImage got = readPng(root / "out" / "capture.png");
            EXPECT_EQ(got.width, c.width) << c.what;
            EXPECT_EQ(got.height, c.height) << c.what;
            // Removed after its size was read, so that the check below can demand an empty folder
            // in every case.
            fs::remove(root / "out" / "capture.png");
        }
        EXPECT_TRUE(namesIn(root / "out").empty()) << c.what;
        EXPECT_EQ(namesIn(root / "tmp"), std::vector<std::string>{}) << c.what;
        // Pressing Cancel with no device gives 7 boxes and not 9, as the two from the save do not
        // come up.
        EXPECT_EQ(win16::testing::messageBoxes().size(), c.boxes) << c.what;
        EXPECT_EQ(win16::mci::openDeviceCount(), 0) << c.what;
    }
}

// The frame the board saved is the one delivered: it is one of the test
// pattern's frames, pixel for pixel (which one depends on when OK was pressed).
TEST_F(AcquireCommand, TheModuleDeliversExactlyTheBoardsPatternFrame) {
    AcquireOptions o = options(QM5_MODULE_PATH, "capture.png");
    ASSERT_EQ(run(o), 0) << err.str();
    RgbImage got = readPng(root / "out" / "capture.png");
    ASSERT_EQ(got.width, 768);
    ASSERT_EQ(got.height, 576);

    // A second pattern with the board's expected size and rate is rendered here, independent of
    // the one the run used.
    auto pattern = drivers::sources::makeTestPattern(768, 576, 25);
    std::vector<uint8_t> rows(pattern->frameBytes());
    const size_t stride = drivers::sources::rowStride(768);
    bool found = false;
    // At 25 frames a second, 250 frames cover the first ten seconds. The search stops at the first
    // match.
    for (uint32_t frame = 0; frame < 250 && !found; ++frame) {
        pattern->render(frame, rows);
        std::vector<uint8_t> rgb;
        rgb.reserve(768 * 576 * 3);
        // The pattern's rows are bottom-up B, G, R with padding, while the image read back is
        // top-down R, G, B without it. Rows are therefore walked from 575 down to 0 and the
        // samples swapped.
        for (int y = 575; y >= 0; --y)
            for (int x = 0; x < 768; ++x) {
                const uint8_t* bgr = &rows[size_t(y) * stride + size_t(x) * 3];
                rgb.insert(rgb.end(), {bgr[2], bgr[1], bgr[0]});
            }
        found = std::ranges::equal(rgb, got.pixels);
    }
    EXPECT_TRUE(found) << "the delivered image is none of the pattern's first 250 frames";
    EXPECT_TRUE(namesIn(root / "tmp").empty());
}

// The board told to misbehave from the settings file, as a user would tell it:
// each fault shows the module's box for it, and whatever the run ends with, it
// leaves no temporary file, no image it did not finish and no open device.
TEST_F(AcquireCommand, TheModuleReportsEachFaultTheBoardIsToldToMake) {
    // Each case is one line of the settings file, the exit status, and the boxes in the order they
    // must appear. Some faults still end with status 0: the module reports them and delivers an
    // image all the same.
    struct Case {
        const char* settings;
        int status;
        std::vector<std::string> boxes;  // the start of each box's text, in order
    } cases[] = {
        // Both opens fail, so every later command finds no device (263).
        {"fail=open", 1,
         {"MCI could not open an overlay device. No video will be present.\nMCI Error. There is a problem with your "
          "media device.",
          "MCI could not retrieve the maximum video rectangle from Vorrel QM5.\nMCI Error. The specified device is "
          "not open",
          "MCI could not close the Vorrel QM5.\nMCI Error. The specified device is not open",
          "MCI could not open an overlay device for the child window.\nMCI Error. There is a problem",
          "MCI could locate the video window.\nMCI Error. The specified device is not open",
          "MCI could show the video window.\nMCI Error. The specified device is not open",
          "MCI could not save the image to a temporary file.\nMCI Error. The specified device is not open",
          "MCI could not close the Vorrel QM5.\nMCI Error. The specified device is not open",
          "The temporary file could not be opened for reading."}},
        // The probe's device stays open under the alias, so the second open finds
        // it taken (289) and the rest of the dialog talks to the probe's device.
        {"fail=close", 0,
         {"MCI could not close the Vorrel QM5.\nMCI Error. There is a problem with your media device.",
          "MCI could not open an overlay device for the child window.\nMCI Error. The specified alias is already "
          "being used",
          "MCI could not close the Vorrel QM5.\nMCI Error. There is a problem with your media device."}},
        {"fail=where", 0, {"MCI could not retrieve the maximum video rectangle from Vorrel QM5.\nMCI Error. "}},
        {"fail=status:-31046", 0,
         {"MCI could locate the video window.\nDIB Error. There is a problem locking the image. \n(-31046,0xffff86ba)"}},
        {"fail=window", 0, {"MCI could show the video window.\nMCI Error. "}},
        {"fail=save:-31020", 1,
         {"MCI could not save the image to a temporary file.\nDIB Error. Cant write the image to the file. "
          "\n(-31020,0xffff86d4)",
          "The temporary file could not be opened for reading."}},
        {"short-save=1000", 1, {"The image data of the temporary file could not be read."}},
        {"save-delay=30", 0, {}},
        {"frame-delay=2", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Driver options live on in the process, so without this the fault of one case would still
        // act in the next.
        win16::mci::clearRegistry();
        win16::testing::clearMessageBoxes();
        fs::path settings = root / "qm5.ini";
        // Opening the stream truncates the file, so it holds just this case's fault. The [mci]
        // line ties the device name to the driver, and the [qm5] section carries the driver's
        // option.
        std::ofstream(settings) << "[mci]\nvorqm5=qm5\n[qm5]\n" << c.settings << "\n";
        AcquireOptions o = options(QM5_MODULE_PATH, "capture.png");
        o.devices.settings = settings;
        EXPECT_EQ(run(o), c.status) << err.str();
        std::vector<win16::testing::MessageBoxRecord> shown = win16::testing::messageBoxes();
        // Ends the test on a different count, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(shown.size(), c.boxes.size()) << err.str();
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].caption, "Vorrel QM5 Capture Error");
            // A search limited to position 0 is a prefix test, so the table can leave off the end
            // of a long text.
            EXPECT_EQ(shown[i].text.rfind(c.boxes[i], 0), 0u) << shown[i].text;
        }
        // A success leaves its image, which is taken away first; after a failure the folder must
        // already be empty.
        if (c.status == 0) fs::remove(root / "out" / "capture.png");
        EXPECT_TRUE(namesIn(root / "out").empty());
        EXPECT_TRUE(namesIn(root / "tmp").empty());
        // This holds for fail=close as well: even a device that refused to close must be gone when
        // the run returns.
        EXPECT_EQ(win16::mci::openDeviceCount(), 0);
    }
}

}  // namespace
