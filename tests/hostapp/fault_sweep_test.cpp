// Whole acquisitions in-process, the real module over the board's driver, with
// one platform call failing in turn: each run ends with the image or a clear
// status, never a crash, and gives back every block, file, window, timer, GDI
// object and temporary file it took.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "qm5/replace_file.h"
#include "win16/mci_driver.h"
#include "win16/testing.h"

namespace {

namespace fs = std::filesystem;
namespace wt = win16::testing;
using wt::FaultPoint;
using wt::FaultRepeat;
using qm5::testing::ReplaceStep;

struct Taken {
    int blocks, files, windows, timers, gdiObjects, devices;

    static Taken now() {
        return {wt::liveGlobalBlocks(), wt::openFiles(),     wt::liveWindows(),
                wt::liveTimers(),       wt::liveGdiObjects(), win16::mci::openDeviceCount()};
    }
    bool operator==(const Taken&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Taken& t) {
    return out << t.blocks << " blocks, " << t.files << " files, " << t.windows << " windows, " << t.timers
               << " timers, " << t.gdiObjects << " GDI objects, " << t.devices << " devices";
}

// Enough of each point's calls to reach every phase and stay fast under the
// sanitizers: the points with hundreds of calls repeat the same few kinds.
constexpr int kFirstCalls = 6;
constexpr int kSpreadCalls = 4;

class FaultSweep : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("qm5-fault-sweep-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "out");
        const char* old = std::getenv("TMP");
        if (old) oldTmp = old;
        setenv("TMP", (root / "tmp").c_str(), 1);
        win16::automation::setMessageBoxEcho(false);
        win16::mci::clearRegistry();
    }
    void TearDown() override {
        resetAll();
        if (oldTmp) setenv("TMP", oldTmp->c_str(), 1);
        else unsetenv("TMP");
        win16::automation::setMessageBoxEcho(true);
        fs::remove_all(root);
    }

    fs::path output() const { return root / "out" / "capture.bmp"; }

    int run() {
        qm5host::AcquireOptions options;
        options.module = QM5_MODULE_PATH;
        options.output = output();
        out.str({});
        err.str({});
        return qm5host::runAcquire(options, out, err);
    }

    // Fails the nth call of `point` (and, repeating, every one after it) for
    // every n up to the last call a run makes: all of the first few, then a
    // few spread over the rest, the last call among them. Each run must end as a run may end, with the image
    // or with 1 and what went wrong, and leave nothing taken.
    void sweep(FaultPoint point, std::vector<FaultRepeat> repeats = {FaultRepeat::Once, FaultRepeat::FromThenOn}) {
        sweepArmed([point](int nth, FaultRepeat repeat) { wt::armFault(point, nth, repeat); },
                   [point] { return wt::faultPointCalls(point); }, repeats);
    }
    // The file writer's steps, which the driver's save and the host's image share.
    void sweep(ReplaceStep step) {
        sweepArmed(
            [step](int nth, FaultRepeat repeat) {
                qm5::testing::armReplaceFault(step, nth, repeat == FaultRepeat::FromThenOn);
            },
            [step] { return qm5::testing::replaceStepCalls(step); }, {FaultRepeat::Once, FaultRepeat::FromThenOn});
    }
    static void resetAll() {
        wt::resetFaults();
        qm5::testing::resetReplaceFaults();
    }

    void sweepArmed(const std::function<void(int, FaultRepeat)>& arm, const std::function<int()>& callsSoFar,
                    const std::vector<FaultRepeat>& repeats) {
        // A clean run first: it counts the calls, and what lives for the process
        // (fonts, classes, stock objects, the desktop) is there before the counts.
        resetAll();
        ASSERT_EQ(run(), 0) << err.str();
        fs::remove(output());
        const int calls = callsSoFar();
        ASSERT_GT(calls, 0) << "a run makes no such call";
        std::vector<int> nths;
        for (int nth = 1; nth <= std::min(calls, kFirstCalls); ++nth) nths.push_back(nth);
        for (int step = 1; step <= kSpreadCalls && calls > kFirstCalls; ++step)
            nths.push_back(kFirstCalls + (calls - kFirstCalls) * step / kSpreadCalls);

        const Taken before = Taken::now();
        for (FaultRepeat repeat : repeats) {
            for (int nth : nths) {
                SCOPED_TRACE(testing::Message() << "call " << nth << " of " << calls
                                                << (repeat == FaultRepeat::Once ? "" : " and on"));
                arm(nth, repeat);
                const int status = run();
                resetAll();
                EXPECT_TRUE(status == 0 || status == 1) << "status " << status << "\n" << err.str();
                if (status == 0) {
                    EXPECT_TRUE(fs::exists(output())) << out.str();
                } else {
                    EXPECT_FALSE(fs::exists(output()));
                    EXPECT_NE(err.str().find("qm5host: "), std::string::npos) << "a failure says why";
                }
                fs::remove(output());
                EXPECT_EQ(Taken::now(), before) << err.str();
                EXPECT_TRUE(fs::is_empty(root / "tmp"));
                EXPECT_TRUE(fs::is_empty(root / "out"));
                if (::testing::Test::HasFailure()) return;
            }
        }
    }

    fs::path root;
    std::optional<std::string> oldTmp;
    std::ostringstream out, err;
};

TEST_F(FaultSweep, GlobalAlloc) { sweep(FaultPoint::GlobalAlloc); }
// Every lock failing from some call on leaves the module no way into its own
// state, Finish included: only the single failure is a run's to survive.
TEST_F(FaultSweep, GlobalLock) { sweep(FaultPoint::GlobalLock, {FaultRepeat::Once}); }
TEST_F(FaultSweep, OpenFile) { sweep(FaultPoint::OpenFile); }
TEST_F(FaultSweep, FileClose) { sweep(FaultPoint::FileClose); }
TEST_F(FaultSweep, TempFileName) { sweep(FaultPoint::TempFileName); }
TEST_F(FaultSweep, CreateWindow) { sweep(FaultPoint::CreateWindow); }
TEST_F(FaultSweep, SetTimer) { sweep(FaultPoint::SetTimer); }
TEST_F(FaultSweep, GdiObject) { sweep(FaultPoint::GdiObject); }
TEST_F(FaultSweep, RegionMemory) { sweep(FaultPoint::RegionMemory); }
// Finish passes over a delete that fails: the run still ends well, and what
// stays is the file that could not go, with the lock that keeps it claimed
// until the process ends (the next run in the private folder then removes it).
TEST_F(FaultSweep, FileDelete) {
    ASSERT_EQ(run(), 0) << err.str();
    fs::remove(output());
    const Taken before = Taken::now();
    for (FaultRepeat repeat : {FaultRepeat::Once, FaultRepeat::FromThenOn}) {
        for (int nth : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "delete " << nth << (repeat == FaultRepeat::Once ? "" : " and on"));
            wt::armFault(FaultPoint::FileDelete, nth, repeat);
            EXPECT_EQ(run(), 0) << err.str();
            const int failed = repeat == FaultRepeat::Once ? 1 : 3 - nth;
            resetAll();
            std::vector<std::string> left;
            for (const auto& entry : fs::directory_iterator(root / "tmp")) left.push_back(entry.path().extension());
            std::sort(left.begin(), left.end());
            std::vector<std::string> expected = {".LCK"};
            if (failed == 2 || nth == 1) expected.push_back(".BMP");
            if (failed == 2 || nth == 2) expected.push_back(".TMP");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(left, expected);
            for (const auto& entry : fs::directory_iterator(root / "tmp")) fs::remove(entry.path());
            fs::remove(output());
            EXPECT_EQ(Taken::now(), before);
        }
    }
}

// A full disk at each step of the driver's save and of the host's image.
TEST_F(FaultSweep, FileWriterWrite) { sweep(ReplaceStep::Write); }
TEST_F(FaultSweep, FileWriterSync) { sweep(ReplaceStep::Sync); }
TEST_F(FaultSweep, FileWriterRename) { sweep(ReplaceStep::Rename); }

}  // namespace
