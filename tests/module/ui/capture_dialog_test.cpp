#include "ui/capture_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "drivers/scripted_driver.h"
#include "qm5/bmp.h"
#include "qm5/plugin_interface.h"
#include "ui_test_support.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"

namespace {

namespace fs = std::filesystem;
namespace mci = win16::mci;
namespace scripted = drivers::scripted;

const COLORREF panelGrey = RGB(192, 192, 192);
const char errorTitle[] = "Vorrel QM5 Capture Error";
const char tempFile[] = "/tmp/QM5B7A1.BMP";

std::vector<std::string> sentTexts() {
    std::vector<std::string> texts;
    for (const scripted::Received& r : scripted::received()) texts.push_back(r.text);
    return texts;
}

std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const win16::testing::MessageBoxRecord& box : win16::testing::messageBoxes()) {
        EXPECT_EQ(box.caption, errorTitle);
        texts.push_back(box.text);
    }
    return texts;
}

std::string mciExplanation(DWORD code) {
    char text[256] = "";
    mciGetErrorString(code, text, sizeof(text));
    return std::string("MCI Error. ") + text;
}

std::string handleText(HWND window) { return std::to_string(WORD(window)); }

// The capture dialog over an MCI registry of each test's own making. Message
// boxes are acknowledged as they go idle; the dialog itself is handed to the
// test once, and ended with -2 should it go idle again.
class CaptureDialogTest : public ResourceTest {
protected:
    static void SetUpTestSuite() {
        registerStandardDrivers();
        drivers::scripted::registerDriver();
    }

    void SetUp() override {
        ResourceTest::SetUp();
        mci::clearRegistry();
        scripted::reset();
        win16::automation::setScreenSize(1024, 768);
        std::strcpy(moduleData.persistent.tempFileName, tempFile);
    }
    void TearDown() override {
        win16::automation::setIdleHook({});
        mci::closeAllDevices();
        scripted::reset();
        mci::clearRegistry();
        win16::automation::setScreenSize(1024, 768);
        ResourceTest::TearDown();
    }

    void installIdleHook(const std::function<void(HWND)>& whileOpen) {
        auto dialogIdle = std::make_shared<int>(0);
        win16::automation::setIdleHook([whileOpen, dialogIdle](HWND window) {
            if (GetDlgItem(window, 4455) == 0)
                win16::automation::closeMessageBox();
            else if ((*dialogIdle)++ == 0)
                whileOpen(window);
            else
                EndDialog(window, -2);
        });
    }

    int run(const std::function<void(HWND)>& whileOpen) {
        installIdleHook(whileOpen);
        FARPROC procedure = MakeProcInstance(ACQUIREPROC, moduleData.moduleInstance);
        int result = DialogBox(moduleData.moduleInstance, "ACQUIREPARAM", 0, procedure);
        FreeProcInstance(procedure);
        win16::automation::setIdleHook({});
        return result;
    }

    static void press(HWND dialog, WORD id) { PostMessage(dialog, WM_COMMAND, id, 0); }
};

// The whole life of the dialog, from the probe to the close at destruction,
// with the board's driver and with only the generic device; Cancel sends no save.
TEST_F(CaptureDialogTest, InitialisationThenCancelSendsTheSequenceAndShowsNoBox) {
    const struct {
        const char* name;
        const char* deviceType;
        std::string open, parentOpen, name2;
    } devices[] = {
        {"board", "vorqm5", "Open vorqm5 Alias VorrelQM5  ", "Open vorqm5 Alias VorrelQM5 Style Child Parent  ",
         "VorrelQM5"},
        {"generic", "overlay", "Open Overlay  ", "Open Overlay Style Child Parent  ", "Overlay"},
    };
    for (const auto& d : devices) {
        SCOPED_TRACE(d.name);
        mci::clearRegistry();
        mci::setDeviceType(d.deviceType, "scripted");
        mci::setDriverOption("scripted", "where", "0 0 640 480");
        scripted::reset();
        win16::testing::clearMessageBoxes();
        HWND dialog = 0;
        HBRUSH brush = 0;
        int result = run([&](HWND open) {
            dialog = open;
            brush = moduleData.lightBrush;
            EXPECT_TRUE(objectAlive(brush));
            EXPECT_EQ(sentTexts().size(), 6u) << "initialisation only, so far";
            press(open, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        const std::vector<std::string> expected = {
            d.open,
            "Where " + d.name2 + " Video ",
            "Close " + d.name2 + "  ",
            d.parentOpen + handleText(dialog) + " ",
            "Status " + d.name2 + " Window Handle ",
            "Window " + d.name2 + " State Show ",
            "Close " + d.name2 + "  ",
        };
        EXPECT_EQ(sentTexts(), expected);
        EXPECT_TRUE(boxTexts().empty());
        EXPECT_EQ(mci::openDeviceCount(), 0);
        EXPECT_FALSE(objectAlive(brush));
        EXPECT_EQ(moduleData.lightBrush, 0);
    }
}

// With no device at all every command of initialisation fails and is shown in
// turn; destruction's close is a command like the others, so it is shown too.
TEST_F(CaptureDialogTest, NoDeviceShowsEveryFailureInOrderAndCancelStillEnds) {
    int result = run([](HWND dialog) { press(dialog, IDCANCEL); });

    EXPECT_EQ(result, IDCANCEL);
    const std::string missing = "\n" + mciExplanation(MCIERR_INVALID_DEVICE_NAME) + "\n(263,0x107)";
    const std::vector<std::string> expected = {
        "MCI could not open an overlay device. No video will be present." + missing,
        "MCI could not retrieve the maximum video rectangle from Vorrel QM5." + missing,
        "MCI could not close the Vorrel QM5." + missing,
        "MCI could not open an overlay device for the child window." + missing,
        "MCI could locate the video window." + missing,
        "MCI could show the video window." + missing,
        "MCI could not close the Vorrel QM5." + missing,
    };
    EXPECT_EQ(boxTexts(), expected);
    EXPECT_EQ(mci::openDeviceCount(), 0);
    EXPECT_EQ(moduleData.lightBrush, 0);
}

// Each command of the dialog failed on its own, by the board's driver: its box
// shows that command's text with the driver's code and the sequence goes on.
// What a failed open leaves unopened is shown as no device (263); a device whose
// close failed stays open, as MCI keeps it for another try, so the child
// window's open then finds its alias taken (289).
TEST_F(CaptureDialogTest, EachCommandFailedOnItsOwnShowsItsBoxAndTheDialogGoesOn) {
    const char* const texts[] = {
        "MCI could not open an overlay device. No video will be present.",
        "MCI could not retrieve the maximum video rectangle from Vorrel QM5.",
        "MCI could not close the Vorrel QM5.",
        "MCI could not open an overlay device for the child window.",
        "MCI could locate the video window.",
        "MCI could show the video window.",
        "MCI could not close the Vorrel QM5.",
    };
    auto box = [](const char* text, DWORD code) {
        char codeLine[32];
        std::snprintf(codeLine, sizeof codeLine, "(%u,0x%x)", unsigned(code), unsigned(code));
        return std::string(text) + "\n" + mciExplanation(code) + "\n" + codeLine;
    };
    const struct {
        const char* command;
        size_t failing;          // in the order sent
        std::vector<size_t> unopened;  // commands then sent to no device
        bool aliasTaken;               // the child window's open finds the alias in use
    } cases[] = {
        {"open", 0, {1, 2}, false},
        {"where", 1, {}, false},
        {"close after the probe", 2, {}, true},
        {"open for the child window", 3, {4, 5, 6}, false},
        {"status", 4, {}, false},
        {"window", 5, {}, false},
        {"close at destruction", 6, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        mci::clearRegistry();
        mci::setDeviceType("vorqm5", "scripted");
        scripted::reset();
        win16::testing::clearMessageBoxes();
        for (size_t i = 0; i < c.failing; ++i)
            if (std::find(c.unopened.begin(), c.unopened.end(), i) == c.unopened.end())
                scripted::queueAnswer(0, i == 1 ? "0 0 640 480" : "");
        scripted::queueAnswer(MCIERR_HARDWARE);
        EXPECT_EQ(run([](HWND dialog) { press(dialog, IDCANCEL); }), IDCANCEL);
        std::vector<std::string> expected = {box(texts[c.failing], MCIERR_HARDWARE)};
        for (size_t i : c.unopened) expected.push_back(box(texts[i], MCIERR_INVALID_DEVICE_NAME));
        if (c.aliasTaken) expected.push_back(box(texts[3], MCIERR_DUPLICATE_ALIAS));
        EXPECT_EQ(boxTexts(), expected);
        EXPECT_EQ(mci::openDeviceCount(), c.failing == 6 ? 1 : 0);
        mci::closeAllDevices();
        EXPECT_EQ(moduleData.lightBrush, 0);
    }
}

// The board's driver: its video window is a child of the dialog, placed inside
// the 4-pixel margin, at full size when the dialog fits the screen, else halved.
TEST_F(CaptureDialogTest, VideoWindowTakesTheVideoSizeOrHalfOfItOnASmallScreen) {
    const struct {
        int16_t screenWidth, screenHeight, videoWidth, videoHeight;
    } cases[] = {{1024, 768, 768, 576}, {800, 600, 384, 288}};
    mci::setDeviceType("vorqm5", "qm5");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenWidth << " x " << c.screenHeight);
        win16::automation::setScreenSize(c.screenWidth, c.screenHeight);
        int result = run([&](HWND dialog) {
            char reply[256] = "";
            ASSERT_EQ(mciSendString("status VorrelQM5 window handle", reply, sizeof(reply), 0), 0u);
            HWND video = HWND(std::atoi(reply));
            EXPECT_EQ(GetParent(video), dialog);
            EXPECT_TRUE(IsWindowVisible(video));
            RECT rect;
            GetWindowRect(video, &rect);
            POINT topLeft{rect.left, rect.top};
            ScreenToClient(dialog, &topLeft);
            EXPECT_EQ(topLeft.x, 4);
            EXPECT_EQ(topLeft.y, 4);
            EXPECT_EQ(rect.right - rect.left, c.videoWidth);
            EXPECT_EQ(rect.bottom - rect.top, c.videoHeight);
            press(dialog, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(boxTexts().empty());
        EXPECT_EQ(mci::openDeviceCount(), 0);
    }
}

// Frames narrower than the panel and both buttons, as small webcams and clips
// give them: the video, the panel and both buttons lie inside the dialog's
// client area, none over another, and the video window keeps the frame's size.
TEST_F(CaptureDialogTest, SmallFramesKeepEveryControlInsideTheDialogAndApart) {
    std::string pattern = (fs::temp_directory_path() / "capture_dialog.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    mci::setDeviceType("vorqm5", "qm5");
    const struct {
        int width, height;
    } frames[] = {{320, 240}, {160, 120}, {1, 1}, {40, 30}};
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << f.width << " x " << f.height);
        std::vector<uint8_t> rows((size_t(f.width) * 3 + 3) / 4 * 4 * size_t(f.height), 0x80);
        std::vector<uint8_t> bmp = qm5::bmp::encode24(f.width, f.height, rows);
        const fs::path still = root / "still.bmp";
        std::ofstream(still, std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
        mci::setDriverOption("qm5", "source", still.string());
        int result = run([&](HWND dialog) {
            char reply[256] = "";
            ASSERT_EQ(mciSendString("status VorrelQM5 window handle", reply, sizeof(reply), 0), 0u);
            RECT client;
            GetClientRect(dialog, &client);
            POINT origin{0, 0};
            ClientToScreen(dialog, &origin);
            OffsetRect(&client, origin.x, origin.y);
            const struct {
                const char* name;
                HWND window;
            } parts[] = {{"video", HWND(std::atoi(reply))},
                         {"panel", GetDlgItem(dialog, 4455)},
                         {"Cancel", GetDlgItem(dialog, IDCANCEL)},
                         {"OK", GetDlgItem(dialog, IDOK)}};
            RECT rects[4];
            for (int i = 0; i < 4; ++i) {
                GetWindowRect(parts[i].window, &rects[i]);
                RECT inside;
                IntersectRect(&inside, &rects[i], &client);
                EXPECT_EQ(inside, rects[i]) << parts[i].name << " is not inside the client area " << client;
                for (int j = 0; j < i; ++j) {
                    RECT both;
                    EXPECT_FALSE(IntersectRect(&both, &rects[i], &rects[j]))
                        << parts[i].name << " " << rects[i] << " lies over " << parts[j].name << " " << rects[j];
                }
            }
            EXPECT_EQ(rects[0].right - rects[0].left, f.width);
            EXPECT_EQ(rects[0].bottom - rects[0].top, f.height);
            press(dialog, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(boxTexts().empty());
    }
    fs::remove_all(root);
}

// OK names tempFileName as one command word: quoted when it holds a blank,
// refused without a command when it holds a quote, which no quoting can carry.
TEST_F(CaptureDialogTest, OkSavesIntoTheTemporaryFileAsOneWordAndEndsWithOne) {
    const struct {
        const char* fileName;
        const char* save;  // null: nothing is sent
        const char* box;
    } cases[] = {
        {"/tmp/QM5B7A1.BMP", "Save VorrelQM5 /tmp/QM5B7A1.BMP ", nullptr},
        {"/tmp/my temp/QM5B7A1.BMP", "Save VorrelQM5 \"/tmp/my temp/QM5B7A1.BMP\" ", nullptr},
        {"/tmp/a\"b/QM5B7A1.BMP", nullptr,
         "MCI could not save the image to a temporary file.\n/tmp/a\"b/QM5B7A1.BMP\n(286,0x11e)"},
    };
    mci::setDeviceType("vorqm5", "scripted");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        scripted::reset();
        win16::testing::clearMessageBoxes();
        std::strcpy(moduleData.persistent.tempFileName, c.fileName);
        int result = run([](HWND dialog) {
            scripted::reset();
            press(dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        std::vector<std::string> expected;
        if (c.save) expected.push_back(c.save);
        expected.push_back("Close VorrelQM5  ");
        EXPECT_EQ(sentTexts(), expected);
        std::vector<std::string> boxes;
        if (c.box) boxes.push_back(c.box);
        EXPECT_EQ(boxTexts(), boxes);
    }
}

// The save's box is shown under the wait cursor; the cursor from before comes back.
TEST_F(CaptureDialogTest, FailingSaveShowsOneBoxUnderTheWaitCursorAndStillEndsWithOne) {
    mci::setDeviceType("vorqm5", "scripted");
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    ASSERT_NE(arrow, wait);
    SetCursor(arrow);
    HCURSOR cursorDuringBox = 0;
    bool dialogSeen = false;
    win16::automation::setIdleHook([&](HWND window) {
        if (GetDlgItem(window, 4455) == 0) {
            cursorDuringBox = GetCursor();
            win16::automation::closeMessageBox();
        } else if (!dialogSeen) {
            dialogSeen = true;
            scripted::queueAnswer(DWORD(-31020));
            press(window, IDOK);
        } else {
            EndDialog(window, -2);
        }
    });
    FARPROC procedure = MakeProcInstance(ACQUIREPROC, moduleData.moduleInstance);
    int result = DialogBox(moduleData.moduleInstance, "ACQUIREPARAM", 0, procedure);
    FreeProcInstance(procedure);
    win16::automation::setIdleHook({});

    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"MCI could not save the image to a temporary file.\n"
                                                   "DIB Error. Cant write the image to the file. \n"
                                                   "(-31020,0xffff86d4)"});
    EXPECT_EQ(cursorDuringBox, wait);
    EXPECT_EQ(GetCursor(), arrow);
}

// A close request hands the video back to the driver's own window and shows
// the video window, but only OK and Cancel end the dialog.
TEST_F(CaptureDialogTest, CloseRequestReleasesTheVideoAndKeepsTheDialogOpen) {
    PlainWindow videoWindow("CaptureTestVideo", WS_POPUP, 10, 10);
    const HWND video = videoWindow.handle();
    mci::setDeviceType("vorqm5", "scripted");
    mci::setDriverOption("scripted", "window", handleText(video));

    int result = run([&](HWND dialog) {
        EXPECT_FALSE(IsWindowVisible(video));
        scripted::reset();
        EXPECT_EQ(SendMessage(dialog, WM_CLOSE, 0, 0), 1);
        EXPECT_EQ(sentTexts(), std::vector<std::string>{"Window VorrelQM5 Handle Default "});
        EXPECT_TRUE(IsWindowVisible(video));
        EXPECT_TRUE(IsWindow(dialog));
        press(dialog, IDCANCEL);
    });

    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(boxTexts().empty());
}

// Messages whose handling needs no window of the dialog.
TEST_F(CaptureDialogTest, ColoursDrawingAndOtherMessages) {
    const HWND anyDialog = 0x1234;
    moduleData.lightBrush = CreateSolidBrush(panelGrey);
    expectGreyColoursAndOwnerDrawing(ACQUIREPROC);

    EXPECT_EQ(ACQUIREPROC(anyDialog, WM_COMMAND, 4455, 0), 0);
    for (UINT message : {UINT(WM_TIMER), UINT(WM_MOUSEMOVE), UINT(WM_PAINT), UINT(WM_USER)})
        EXPECT_EQ(ACQUIREPROC(anyDialog, message, 0, 0), 0) << message;
    DeleteObject(moduleData.lightBrush);
    EXPECT_TRUE(sentTexts().empty());
}

// The board's driver writes the frame where tempFileName says, a folder with
// a blank in its name included.
TEST_F(CaptureDialogTest, OkWithTheBoardSavesA24BitBitmapAtTheTemporaryFileName) {
    std::string pattern = (fs::temp_directory_path() / "capture_dialog.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    mci::setDeviceType("vorqm5", "qm5");
    for (const char* folder : {"plain", "with blank"}) {
        SCOPED_TRACE(folder);
        fs::create_directory(root / folder);
        const fs::path file = root / folder / "QM5B0001.BMP";
        std::strcpy(moduleData.persistent.tempFileName, file.c_str());
        win16::testing::clearMessageBoxes();

        EXPECT_EQ(run([](HWND dialog) { press(dialog, IDOK); }), IDOK);

        EXPECT_TRUE(boxTexts().empty());
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root / folder), {}), std::vector<fs::path>{file})
            << "nothing beside it";
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GE(bytes.size(), 54u);
        auto word = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
        auto dword = [&](size_t at) { return uint32_t(word(at)) | uint32_t(word(at + 2)) << 16; };
        EXPECT_EQ(word(0), 0x4D42);
        EXPECT_EQ(dword(14), 40u);
        EXPECT_EQ(dword(18), 768u);
        EXPECT_EQ(dword(22), 576u);
        EXPECT_EQ(word(28), 24);
        EXPECT_EQ(bytes.size(), 54u + 2304u * 576u);
    }
    fs::remove_all(root);
}

// RunCaptureDialog runs the dialog over the host's window; Cancel and a dialog
// that cannot be made are a cancel for Start, OK leaves pendingResult to it.
TEST_F(CaptureDialogTest, RunCaptureDialogTakesCancelAndFailureAsCancel) {
    PlainWindow hostWindow("CaptureTestHost", WS_POPUP | WS_VISIBLE, 200, 100);
    const HWND host = hostWindow.handle();
    GlobalRecord<PlatformData> platform;
    GlobalRecord<AcquireRecord> acquire;
    platform->hwnd = host;
    acquire->platformData = platform.far();
    mci::setDeviceType("vorqm5", "scripted");
    static HINSTANCE withoutTemplate = loadedModule(FIXTURE_MODULE_PATH);

    const struct {
        const char* name;
        WORD press;  // 0: the dialog is never made
        BOOL ran;
        int16_t pendingResult;
    } cases[] = {
        {"OK", IDOK, TRUE, int16_t(0x5555)},
        {"Cancel", IDCANCEL, FALSE, 1},
        {"no template", 0, FALSE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        moduleData.hostBlock = far_cast<void>(acquire.far());
        moduleData.pendingResult = int16_t(0x5555);
        HINSTANCE module = moduleData.moduleInstance;
        if (c.press == 0) moduleData.moduleInstance = withoutTemplate;
        HWND owner = 0;
        installIdleHook([&](HWND dialog) {
            owner = GetWindowWord(dialog, GWW_HWNDPARENT);
            press(dialog, c.press);
        });
        EXPECT_EQ(RunCaptureDialog(), c.ran);
        win16::automation::setIdleHook({});
        moduleData.moduleInstance = module;
        EXPECT_EQ(moduleData.pendingResult, c.pendingResult);
        if (c.press != 0) {
            EXPECT_EQ(owner, host);
        }
    }
}

}  // namespace
