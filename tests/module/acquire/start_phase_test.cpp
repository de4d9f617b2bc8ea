// Start as the host runs it: a temporary name, the capture dialog over the
// board's live video (OK or Cancel pressed once the dialog is idle), then the
// checks of the bitmap the driver saved.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "acquire_fixture.h"
#include "drivers/drivers.h"
#include "drivers/scripted_driver.h"
#include "ui/ui_test_support.h"
#include "win16/mci_driver.h"

namespace {

namespace fs = std::filesystem;
namespace mci = win16::mci;

// Puts Start in a controlled setting: a module instance of its own, no owner window, TMP pointing
// into the test's folder so that temporary files land there, and a registry mapping both device
// types to the standard drivers. A test that needs other driver behaviour remaps vorqm5 before it
// calls start.
class StartPhaseTest : public AcquireTest {
protected:
    static void SetUpTestSuite() {
        registerStandardDrivers();
        drivers::scripted::registerDriver();
    }

    void SetUp() override {
        AcquireTest::SetUp();
        // Static, so the module is loaded for the first test and later tests reuse the same
        // handle.
        static HINSTANCE module = loadedModule(moduleFilePath);
        moduleData.moduleInstance = module;
        platform->hwnd = 0;
        record->platformData = platform.far();
        // The value is copied into a string because the setenv below may invalidate the pointer
        // from getenv. hadTmp keeps an unset TMP apart from an empty one, so that TearDown
        // restores the right one of the two.
        const char* tmp = std::getenv("TMP");
        savedTmp = tmp ? tmp : "";
        hadTmp = tmp != nullptr;
        setenv("TMP", folder.c_str(), 1);
        mci::clearRegistry();
        mci::setDeviceType("vorqm5", "qm5");
        mci::setDeviceType("overlay", "overlay");
        drivers::scripted::reset();
    }
    void TearDown() override {
        win16::automation::setIdleHook({});
        mci::closeAllDevices();
        mci::clearRegistry();
        if (hadTmp) setenv("TMP", savedTmp.c_str(), 1);
        else unsetenv("TMP");
        AcquireTest::TearDown();
    }

    // Runs Start, pressing `button` in the capture dialog once it is idle;
    // message boxes are acknowledged by the platform.
    void start(int16_t button) {
        // Start does not return while the dialog is up, so the button has to be pressed from
        // inside it, through the idle hook. The hook can be called for other windows too; having
        // both control 4455 and an OK button is what marks the capture dialog.
        win16::automation::setIdleHook([button](HWND window) {
            if (GetDlgItem(window, 4455) && GetDlgItem(window, IDOK)) win16::automation::clickControl(window, button);
        });
        Start();
        win16::automation::setIdleHook({});
    }

    // Swaps the third character from the end: for a name ending in .BMP, 'T' gives the .TMP file
    // beside it and 'B' the bitmap itself. The name must hold at least three characters, and tests
    // call this after Finish, so Finish has to leave tempFileName filled in.
    std::string nameOnDisk(char last3) const {
        std::string name = moduleData.persistent.tempFileName;
        name[name.size() - 3] = last3;
        return name;
    }

    // The record's platformData points into this block, so it has to live as long as the test
    // does.
    GlobalRecord<PlatformData> platform;
    std::string savedTmp;
    bool hadTmp = false;
};

TEST_F(StartPhaseTest, OkDeliversTheBoardsFrameAndFinishRemovesBothFiles) {
    start(IDOK);
    ASSERT_EQ(moduleData.pendingResult, resultSuccess);
    EXPECT_TRUE(win16::testing::messageBoxes().empty());
    EXPECT_EQ(record->imageSize.v, 576);
    EXPECT_EQ(record->imageSize.h, 768);
    // 768 pixels of 3 bytes make 2304, already a multiple of 4, so these rows carry no padding.
    EXPECT_EQ(record->rowBytes, 2304);
    // Start leaves the file open for Continue to read from, but hands over no data yet: the first
    // row arrives with the first Continue.
    EXPECT_NE(LOWORD(moduleData.persistent.fileHandle), 0);
    EXPECT_TRUE(record->data.isNull());

    std::string name = moduleData.persistent.tempFileName;
    EXPECT_EQ(fs::path(name).parent_path(), folder);
    EXPECT_EQ(name.substr(name.size() - 4), ".BMP");
    EXPECT_TRUE(fileExists(name));
    EXPECT_TRUE(fileExists(nameOnDisk('T'))) << "the empty file the name came from stays until Finish";

    Delivery d = deliverAll();
    EXPECT_TRUE(d.ended);
    EXPECT_EQ(d.order.size(), 576u);
    EXPECT_EQ(d.order.front(), 575) << "the bottom row comes first";

    Finish();
    EXPECT_FALSE(fileExists(nameOnDisk('B')));
    EXPECT_FALSE(fileExists(nameOnDisk('T')));
    EXPECT_EQ(win16::testing::openFiles(), filesBefore);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
}

TEST_F(StartPhaseTest, CancelAnswersOneWithNothingOpened) {
    start(IDCANCEL);
    EXPECT_EQ(moduleData.pendingResult, resultCancelled);
    EXPECT_TRUE(win16::testing::messageBoxes().empty());
    EXPECT_EQ(record->imageSize.v, 0);
    EXPECT_EQ(record->imageSize.h, 0);
    EXPECT_TRUE(record->data.isNull());
    EXPECT_EQ(moduleData.persistent.fileHandle, 0u);
    EXPECT_FALSE(fileExists(nameOnDisk('B')));

    // The temporary name is made before the dialog opens, so a cancelled Start still leaves its
    // empty file for Finish to delete.
    Finish();
    EXPECT_FALSE(fileExists(nameOnDisk('T')));
    EXPECT_EQ(win16::testing::openFiles(), filesBefore);
}

// The save command succeeds here although no file appears, so the MCI result cannot reveal the
// failure. It shows when the module tries to open the bitmap, which gives code 103 and the file's
// name.
TEST_F(StartPhaseTest, OkWithoutASavedFileIsReported) {
    mci::setDeviceType("vorqm5", "scripted");  // answers every command, saves nothing
    mci::setDriverOption("scripted", "where", "0 0 640 480");
    start(IDOK);
    EXPECT_EQ(moduleData.pendingResult, resultTempNotOpened);
    auto boxes = win16::testing::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("The temporary file could not be opened for reading.\n") +
                                 moduleData.persistent.tempFileName + "\n(103,0x67)");
    Finish();
    EXPECT_FALSE(fileExists(nameOnDisk('T')));
}

TEST_F(StartPhaseTest, NoTemporaryNameIsReportedBeforeAnyDialog) {
    setenv("TMP", (folder / "missing" / "deeper").c_str(), 1);
    start(IDOK);
    EXPECT_EQ(moduleData.pendingResult, resultTempNotMade);
    auto boxes = win16::testing::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The middle line is empty because it holds the file name, and no name was made.
    EXPECT_EQ(boxes[0].text, "The temporary file could not be created.\n\n(110,0x6e)");
    EXPECT_STREQ(moduleData.persistent.tempFileName, "");
    EXPECT_TRUE(drivers::scripted::received().empty());
    Finish();  // nothing to delete
}

// The public bitmap corpus put in the module's way by the scripted driver's
// save: the three plain 24-bit files come through whole, every other file is
// refused with a box, and nothing is left open or on disk.
TEST_F(StartPhaseTest, TheCorpusSavedByTheDriverIsDeliveredOrRefused) {
    const fs::path corpus = fs::path(QM5_TEST_DATA_DIR) / "bmp";
    const std::set<std::string> delivered = {"g/rgb24.bmp", "g/rgb24pal.bmp", "q/rgb24largepal.bmp"};
    mci::setDeviceType("vorqm5", "scripted");
    mci::setDriverOption("scripted", "where", "0 0 640 480");
    int refused = 0;
    for (const char* group : {"g", "q", "b"}) {
        // directory_iterator gives no particular order; sorting makes the runs repeatable.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(corpus / group)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string name = std::string(group) + "/" + file.filename().string();
            SCOPED_TRACE(name);
            // Each file goes through a full Start and Finish in the same fixture, so anything one
            // file leaves open or on disk shows up in the checks at the end of its own round.
            mci::setDriverOption("scripted", "save", file.string());
            win16::testing::clearMessageBoxes();
            start(IDOK);
            if (delivered.count(name)) {
                ASSERT_EQ(moduleData.pendingResult, resultSuccess);
                EXPECT_EQ(record->imageSize.v, 64);
                EXPECT_EQ(record->imageSize.h, 127);
                Delivery d = deliverAll();
                EXPECT_TRUE(d.ended);
                EXPECT_EQ(d.order.size(), 64u);
            } else {
                // Cancelled is ruled out as well, because it would mean the dialog ended without
                // the file being judged.
                EXPECT_NE(moduleData.pendingResult, resultSuccess);
                EXPECT_NE(moduleData.pendingResult, resultCancelled);
                EXPECT_EQ(win16::testing::messageBoxes().size(), 1u) << "a refusal says why";
                ++refused;
            }
            Finish();
            EXPECT_FALSE(fileExists(nameOnDisk('B')));
            EXPECT_FALSE(fileExists(nameOnDisk('T')));
            EXPECT_EQ(win16::testing::openFiles(), filesBefore);
            EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
        }
    }
    // Guards against a corpus folder that is nearly empty, with which the loop above would pass
    // without having refused much.
    EXPECT_GT(refused, 80);
}

}  // namespace
