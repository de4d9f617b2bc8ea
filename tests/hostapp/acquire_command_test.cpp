#include <gtest/gtest.h>
#include <png.h>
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
    void SetUp() override {
        root = fs::temp_directory_path() / ("qm5host-acquire-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "out");
        fs::create_directories(root / "tmp");
        const char* old = std::getenv("TMP");
        if (old) oldTmp = old;
        setenv("TMP", (root / "tmp").c_str(), 1);
        win16::automation::setMessageBoxEcho(false);
        win16::testing::clearMessageBoxes();
        // Driver options such as the video source outlive a run in one process.
        win16::mci::clearRegistry();
    }
    void TearDown() override {
        if (oldTmp) setenv("TMP", oldTmp->c_str(), 1);
        else unsetenv("TMP");
        win16::automation::setMessageBoxEcho(true);
        win16::testing::resetFaults();
        fs::remove_all(root);
    }

    int run(AcquireOptions options) {
        out.str({});
        err.str({});
        return runAcquire(options, out, err);
    }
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

class AcquireWithScriptedModule : public AcquireCommand {
protected:
    void script(const FakeScript& s) {
        if (!fake) fake = std::make_unique<ModuleHandle>(FAKE_MODULE_PATH);
        ASSERT_TRUE(fake->instance()) << fake->error();
        CallFarProc<void(const FakeScript*)>(GetProcAddress(fake->instance(), "FAKESCRIPT"), &s);
    }
    // Held across the run, so that the script survives the command's own load.
    std::unique_ptr<ModuleHandle> fake;
};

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
        FakeScript s;
        c.change(s);
        script(s);
        int status = run(options(FAKE_MODULE_PATH, "image.bmp"));
        EXPECT_EQ(status, c.status) << c.what << "\n" << err.str();
        std::string said = c.status == 0 ? out.str() : err.str();
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        std::vector<std::string> expected;
        if (c.status == 0) expected.push_back("image.bmp");
        EXPECT_EQ(namesIn(root / "out"), expected) << c.what;
        EXPECT_TRUE(namesIn(root / "tmp").empty()) << c.what;
        fs::remove(root / "out" / "image.bmp");
        if (c.status != 0) {
            EXPECT_NE(err.str().find("no image written"), std::string::npos) << c.what;
        }
    }
}

TEST_F(AcquireWithScriptedModule, WritesTheDeliveredPictureInTheChosenFormat) {
    FakeScript s;
    s.width = 6;
    s.height = 3;
    script(s);
    AcquireOptions o = options(FAKE_MODULE_PATH, "picture.ppm");
    o.showProgress = true;
    ASSERT_EQ(run(o), 0) << err.str();
    EXPECT_NE(err.str().find("\racquiring [##############################] 100% (3 of 3 rows)\n"), std::string::npos)
        << err.str();
    RgbImage expected{6, 3, {}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c) expected.pixels.push_back(fakeSample(x, y, c));
    std::ifstream in(root / "out" / "picture.ppm", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, encodeImage(expected, ImageFormat::Ppm));
    EXPECT_EQ(out.str(), "result: 0\nwrote " + (root / "out" / "picture.ppm").string() + " (6 x 3)\n");
}

TEST_F(AcquireCommand, RefusesWhatCannotWorkBeforeLoadingAnything) {
    struct Case {
        AcquireOptions options;
        int status;
        const char* says;
    } cases[] = {
        {options(QM5_MODULE_PATH, "capture.jpg"), 2, ".png, .bmp or .ppm"},
        {options(QM5_MODULE_PATH, "missing/capture.png"), 2, "no such folder"},
        {options("/nonexistent/QM5Capt.8ba", "capture.png"), 1, "/nonexistent/QM5Capt.8ba"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.options), c.status) << c.says;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_TRUE(namesIn(root / "out").empty());
    }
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
    o.devices.source = (root / "source.png").string();
    o.screenshot = root / "out" / "screen.png";
    ASSERT_EQ(run(o), 0) << err.str();
    RgbImage got = readPng(root / "out" / "capture.png");
    EXPECT_EQ(got.width, 96);
    EXPECT_EQ(got.height, 64);
    EXPECT_TRUE(got.pixels == source.pixels);
    EXPECT_EQ(readPng(root / "out" / "screen.png").width, 1024);
    EXPECT_TRUE(namesIn(root / "tmp").empty());
    EXPECT_TRUE(win16::testing::messageBoxes().empty());
}

TEST_F(AcquireCommand, TheModuleEndsCleanlyHoweverTheDialogGoes) {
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
            win16::mci::clearRegistry();
            o.devices.settings = noDevices;
        }
        EXPECT_EQ(run(o), c.status) << c.what << "\n" << err.str();
        EXPECT_EQ(out.str().substr(0, std::string(c.result).size()), c.result) << c.what;
        if (c.status == 0) {
            RgbImage got = readPng(root / "out" / "capture.png");
            EXPECT_EQ(got.width, c.width) << c.what;
            EXPECT_EQ(got.height, c.height) << c.what;
            fs::remove(root / "out" / "capture.png");
        }
        EXPECT_TRUE(namesIn(root / "out").empty()) << c.what;
        EXPECT_EQ(namesIn(root / "tmp"), std::vector<std::string>{}) << c.what;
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

    auto pattern = drivers::sources::makeTestPattern(768, 576, 25);
    std::vector<uint8_t> rows(pattern->frameBytes());
    const size_t stride = drivers::sources::rowStride(768);
    bool found = false;
    for (uint32_t frame = 0; frame < 250 && !found; ++frame) {
        pattern->render(frame, rows);
        std::vector<uint8_t> rgb;
        rgb.reserve(768 * 576 * 3);
        for (int y = 575; y >= 0; --y)
            for (int x = 0; x < 768; ++x) {
                const uint8_t* bgr = &rows[size_t(y) * stride + size_t(x) * 3];
                rgb.insert(rgb.end(), {bgr[2], bgr[1], bgr[0]});
            }
        found = rgb == got.pixels;
    }
    EXPECT_TRUE(found) << "the delivered image is none of the pattern's first 250 frames";
    EXPECT_TRUE(namesIn(root / "tmp").empty());
}

}  // namespace
