/*
 * Runs whole acquisitions against a module that obeys a script, and checks the picture, the
 * outcome and the calls the module saw. The fixture loads the module once; its run() hands over a
 * script, drives the entry point and then fetches the journal, so each test reads the outcome and
 * the journal of its latest run. Tests vary the delivery layout, malform the description, fail a
 * selector, or supply progress, abort and row callbacks. One test drives two HostSession objects
 * by hand instead, to see whose callbacks are reached. Most also compare the count of live global
 * blocks with the one taken before the test.
 */
#include "qm5host/acquisition.h"

#include <csignal>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fake_script.h"
#include "qm5host/host_session.h"
#include "qm5host/module_loader.h"
#include "win16/testing.h"

namespace {

using namespace qm5host;

// The scripted module stays loaded for the whole suite, so that its script and
// journal outlive each run.
class ScriptedModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module = std::make_unique<ModuleHandle>(FAKE_MODULE_PATH);
        ASSERT_TRUE(module->instance()) << module->error();
    }
    static void TearDownTestSuite() { module.reset(); }
    void SetUp() override {
        // Checked again for each test: a fatal failure in SetUp skips the test body, so no test
        // asks GetProcAddress about a module that did not load.
        ASSERT_TRUE(module && module->instance());
        // The baseline is taken with the module already loaded, so whatever loading it left
        // allocated does not count as a leak of the test.
        blocksBefore = win16::testing::liveGlobalBlocks();
    }

    // The script has to be in place before the entry point is called, and the journal is read only
    // once the acquisition has returned. Each call overwrites the journal member, so check it
    // before the next run. Tests that expect exactly one Finish after several runs rely on the
    // journal starting afresh with each script.
    AcquisitionOutcome run(const FakeScript& script, AcquisitionOptions options = {}) {
        CallFarProc<void(const FakeScript*)>(GetProcAddress(module->instance(), "FAKESCRIPT"), &script);
        AcquisitionOutcome outcome = runAcquisition(GetProcAddress(module->instance(), "ENTRYPOINT1"), options);
        CallFarProc<void(FakeJournal*)>(GetProcAddress(module->instance(), "FAKEJOURNAL"), &journal);
        return outcome;
    }

    // Every sample the scripted module delivered must sit where its picture has it.
    static void expectPicture(const AcquisitionOutcome& outcome, const FakeScript& script, const char* layout) {
        // A fatal check in here returns from this helper only; the calling test goes on to its own
        // checks. The sizes must match before the loops, which index the pixels by the image's own
        // width and height.
        ASSERT_TRUE(outcome.image) << layout << ": " << outcome.refusal;
        const RgbImage& image = *outcome.image;
        ASSERT_EQ(image.width, script.width) << layout;
        ASSERT_EQ(image.height, script.height) << layout;
        int wrong = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Pixels are three interleaved bytes with the top row first. In a picture 5
                    // wide, plane 2 of pixel 2,1 is byte (1 * 5 + 2) * 3 + 2 = 23, and fakeSample
                    // gives 14 + 31 + 170 + 1 = 216 for it.
                    uint8_t got = image.pixels[(size_t(y) * image.width + x) * 3 + c];
                    // The counter moves only on a mismatch, so the first three wrong samples are
                    // reported and the rest stay quiet. Those three already fail the test.
                    if (got != fakeSample(x, y, c) && wrong++ < 3)
                        ADD_FAILURE() << layout << ": pixel " << x << "," << y << " plane " << c << " is "
                                      << int(got) << ", not " << int(fakeSample(x, y, c));
                }
    }

    static std::unique_ptr<ModuleHandle> module;
    FakeJournal journal;
    int blocksBefore = 0;
};
std::unique_ptr<ModuleHandle> ScriptedModule::module;

// Takes every layout through two runs, one that collects the image and one that hands rows to a
// sink, and holds both to the same expected picture.
TEST_F(ScriptedModule, PlacesRowsByTheDescriptionOfEachDelivery) {
    struct Case {
        const char* layout;
        FakeScript script;
    };
    std::vector<Case> cases;
    cases.push_back({"the module's own: blue green red, bottom row first", FakeScript{}});
    {
        FakeScript s;  // red green blue in four-byte pixels, padded rows, the top row first
        s.colBytes = 4;
        // Five pixels of 4 bytes fill 20 of the 24 bytes, so a reader that steps by the pixel data
        // instead of rowBytes drifts from the second row of a delivery on or misjudges its extent.
        s.rowBytes = 24;
        s.planeMap[0] = 0, s.planeMap[1] = 1, s.planeMap[2] = 2;
        s.topDown = true;
        s.dataOffset = 7;
        cases.push_back({"RGB with padding bytes, top-down, data inside its block", s});
    }
    {
        FakeScript s;  // planar bands of two rows, each row in two halves
        s.width = 7;
        s.colBytes = 1;
        s.rowBytes = 9;
        // The next plane starts after both rows of the band: 2 rows of 9 bytes make 18.
        s.planeBytes = 18;
        // Unlike the default 2 1 0, this map is not its own inverse. Applied in the wrong
        // direction it would act as 2 0 1 and put samples into the wrong planes.
        s.planeMap[0] = 1, s.planeMap[1] = 2, s.planeMap[2] = 0;
        s.rowsPerCall = 2;
        s.splitColumns = true;
        cases.push_back({"planar bands, split columns, planeMap 1 2 0", s});
    }
    {
        FakeScript s;  // one plane per delivery, in bands of three rows and a last short one
        s.colBytes = 2;
        s.rowBytes = 11;
        // Each delivery carries a single plane, so there is no distance to a next plane to
        // describe.
        s.planeBytes = 0;
        s.planeMap[0] = 2, s.planeMap[1] = 0, s.planeMap[2] = 1;
        s.rowsPerCall = 3;
        s.onePlanePerCall = true;
        cases.push_back({"one plane per call", s});
    }
    {
        FakeScript s;
        s.width = 1;
        s.height = 1;
        cases.push_back({"a single pixel", s});
    }
    for (const Case& c : cases) {
        AcquisitionOutcome outcome = run(c.script);
        expectPicture(outcome, c.script, c.layout);
        EXPECT_EQ(outcome.stage, AcquisitionStage::Done) << c.layout;
        EXPECT_EQ(outcome.result, 0) << c.layout;
        // The digits are 4 for Prepare, 1 for Start, 2 for Continue and 3 for Finish. This journal
        // belongs to the collecting run and has to be checked before the streamed run below
        // replaces it.
        std::string calls = journal.selectors;
        EXPECT_EQ(calls.substr(0, 2), "41") << c.layout;
        // From the third digit on, the first one that is not a 2 must be the last of the string,
        // so nothing but Continue calls lies between Start and the closing Finish.
        EXPECT_EQ(calls.find_first_not_of('2', 2), calls.size() - 1) << c.layout << ": " << calls;
        EXPECT_EQ(calls.back(), '3') << c.layout;
        EXPECT_EQ(journal.finishCalls, 1) << c.layout;
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore) << c.layout;

        // Handed on a row at a time instead, each row once and only when whole.
        AcquisitionOutcome handed;
        // An outcome filled in by the sink, so that expectPicture can judge the streamed rows
        // exactly as it judges a collected image.
        handed.image.emplace();
        std::vector<int> times;
        AcquisitionOptions options;
        options.rows = RowSink{[&](int width, int height) {
                                   handed.image->width = width, handed.image->height = height;
                                   handed.image->pixels.resize(size_t(width) * height * 3);
                                   // One counter per row; the check after the run wants every one
                                   // of them to be 1, which catches both missing and repeated
                                   // rows.
                                   times.assign(size_t(height), 0);
                                   return true;
                               },
                               [&](int y, std::span<const uint8_t> rgb) {
                                   ASSERT_EQ(rgb.size(), size_t(handed.image->width) * 3) << c.layout;
                                   // at() throws on a row number past the image, before the copy
                                   // below could write outside the pixels.
                                   ++times.at(size_t(y));
                                   std::copy(rgb.begin(), rgb.end(), &handed.image->pixels[size_t(y) * rgb.size()]);
                               }};
        AcquisitionOutcome streamed = run(c.script, options);
        EXPECT_EQ(streamed.stage, AcquisitionStage::Done) << c.layout << ": " << streamed.refusal;
        // With a row sink set the rows go to the sink alone, and the outcome carries no image.
        EXPECT_FALSE(streamed.image) << c.layout;
        EXPECT_EQ(std::count(times.begin(), times.end(), 1), c.script.height) << c.layout;
        expectPicture(handed, c.script, c.layout);
    }
}

// The size callback answers false, which must end the run in the Continue stage with a refusal,
// before any row reaches the second callback.
TEST_F(ScriptedModule, AHostThatCannotTakeTheImageStopsItAndFinishStillRuns) {
    AcquisitionOptions options;
    bool rowCame = false;
    options.rows = RowSink{[](int, int) { return false; }, [&](int, std::span<const uint8_t>) { rowCame = true; }};
    AcquisitionOutcome outcome = run(FakeScript{}, options);
    EXPECT_EQ(outcome.stage, AcquisitionStage::Continue);
    EXPECT_NE(outcome.refusal.find("the host cannot take an image of"), std::string::npos) << outcome.refusal;
    EXPECT_FALSE(rowCame);
    EXPECT_EQ(journal.finishCalls, 1);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
}

// Each case spoils a default script in one respect and names a piece of the refusal it expects. A
// refusal comes from the host and not from the module, yet the module must still get its one
// Finish and hold no data block afterwards.
TEST_F(ScriptedModule, RefusesAMalformedDescriptionAndStillFinishes) {
    struct Case {
        const char* what;
        void (*change)(FakeScript&);
        const char* says;
    } cases[] = {
        {"block shorter than the layout", [](FakeScript& s) { s.blockBytes = 12; }, "its block holds only 12 bytes"},
        {"data near the block's end",
         [](FakeScript& s) {
             // The block is as large as the row, but data starting at byte 10 leaves only 5 bytes
             // of it.
             s.blockBytes = 15;
             s.dataOffset = 10;
         },
         "only 5 bytes"},
        {"rows far apart in a small block",
         [](FakeScript& s) {
             // The second row starts at byte 100000 and its 15 bytes end at 100015, far beyond the
             // 64 of the block. The extent has to count the row step, not just the bytes of the
             // samples.
             s.rowsPerCall = 2;
             s.rowBytes = 100000;
             s.blockBytes = 64;
         },
         "reaches 100015 bytes"},
        {"data in no block", [](FakeScript& s) { s.dataNowhere = true; }, "data points into no memory block"},
        {"rectangle above the image", [](FakeScript& s) { s.badRect = true; }, "reaches outside the 5 x 4 image"},
        {"two samples for one plane", [](FakeScript& s) { s.planeMap[1] = 2; }, "two planes to plane 2"},
        {"a plane the image lacks", [](FakeScript& s) { s.planeMap[0] = 3; }, "planeMap[0] is 3"},
        {"no step between pixels", [](FakeScript& s) { s.colBytes = 0; }, "colBytes is 0"},
        {"grey image", [](FakeScript& s) { s.imageMode = 1; }, "imageMode is 1"},
        {"sixteen bits", [](FakeScript& s) { s.depth = 16; }, "depth is 16"},
        {"four planes", [](FakeScript& s) { s.planes = 4; }, "planes is 4"},
        {"no rows", [](FakeScript& s) { s.height = 0; }, "holds no pixels"},
        {"negative height", [](FakeScript& s) { s.height = -4; }, "holds no pixels"},
        {"ends a row early", [](FakeScript& s) { s.skipLastPiece = true; }, "15 of 60 samples not delivered"},
        {"never ends", [](FakeScript& s) { s.neverEnd = true; }, "without ending the image"},
    };
    for (const Case& c : cases) {
        // A fresh script for each case keeps one case's fault out of the next.
        FakeScript script;
        c.change(script);
        AcquisitionOutcome outcome = run(script);
        EXPECT_FALSE(outcome.image) << c.what;
        EXPECT_NE(outcome.refusal.find(c.says), std::string::npos) << c.what << ": " << outcome.refusal;
        EXPECT_TRUE(outcome.finishCalled) << c.what;
        EXPECT_EQ(journal.finishCalls, 1) << c.what;
        EXPECT_EQ(journal.blocksHeld, 0) << c.what;
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore) << c.what;
    }
}

// Failures the module itself reports: the outcome passes on its stage and result code, and the
// refusal text stays empty. Finish is owed once Start has been called, even if Start failed, but
// not when Prepare already refused.
TEST_F(ScriptedModule, FinishFollowsEveryStartWhateverItAnswered) {
    struct Case {
        const char* what;
        void (*change)(FakeScript&);
        AcquisitionStage stage;
        int16_t result;
        const char* selectors;
    } cases[] = {
        {"Prepare refuses the memory", [](FakeScript& s) { s.prepareResult = -108; }, AcquisitionStage::Prepare, -108,
         "4"},
        {"cancelled in the dialog", [](FakeScript& s) { s.startResult = 1; }, AcquisitionStage::Start, 1, "413"},
        {"Start's own failure", [](FakeScript& s) { s.startResult = 104; }, AcquisitionStage::Start, 104, "413"},
        {"a row that cannot be read",
         [](FakeScript& s) {
             // Two Continue calls succeed and the third answers 108, hence three 2s before the 3
             // in the expected selectors.
             s.continueFailCall = 3;
             s.continueFailResult = 108;
         },
         AcquisitionStage::Continue, 108, "412223"},
    };
    for (const Case& c : cases) {
        FakeScript script;
        c.change(script);
        AcquisitionOutcome outcome = run(script);
        EXPECT_FALSE(outcome.image) << c.what;
        EXPECT_EQ(outcome.stage, c.stage) << c.what;
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(outcome.refusal, "") << c.what;
        EXPECT_EQ(std::string(journal.selectors), c.selectors) << c.what;
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore) << c.what;
    }
}

TEST_F(ScriptedModule, ProgressReachesTheCallbackAsTheModuleCountsIt) {
    std::vector<std::pair<long, long>> seen;
    AcquisitionOptions options;
    options.progress = [&](long done, long total) { seen.emplace_back(done, total); };
    AcquisitionOutcome outcome = run(FakeScript{}, options);
    ASSERT_TRUE(outcome.image) << outcome.refusal;
    // Four rows give five reports, because the count begins at 0 and ends at the total.
    std::vector<std::pair<long, long>> expected = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(journal.progressCalls, 5);
}

// Interleaves two sessions on one entry point. The second makes its Continue call between the
// first's Start and Continue, so a host that kept callbacks in one shared place would report the
// wrong name.
TEST_F(ScriptedModule, EachSessionsCallbacksReachThatSessionOnly) {
    FakeScript script;
    CallFarProc<void(const FakeScript*)>(GetProcAddress(module->instance(), "FAKESCRIPT"), &script);
    FARPROC entry = GetProcAddress(module->instance(), "ENTRYPOINT1");
    std::vector<std::string> heard;
    auto callbacksOf = [&heard](std::string name) {
        SessionCallbacks callbacks;
        callbacks.progress = [&heard, name](long, long) { heard.push_back(name + " progress"); };
        callbacks.abort = [&heard, name] {
            heard.push_back(name + " abort");
            return false;
        };
        return callbacks;
    };
    {
        HostSession first(entry, callbacksOf("first"));
        HostSession second(entry, callbacksOf("second"));
        EXPECT_EQ(first.call(acquireSelectorPrepare), 0);
        EXPECT_EQ(first.call(acquireSelectorStart), 0);
        EXPECT_EQ(second.call(acquireSelectorContinue), 0);
        EXPECT_EQ(first.call(acquireSelectorContinue), 0);
        EXPECT_EQ(first.call(acquireSelectorFinish), 0);
    }
    // Each Continue reports progress and then asks about aborting. Prepare, Start and Finish add
    // nothing to the list.
    EXPECT_EQ(heard, (std::vector<std::string>{"second progress", "second abort", "first progress", "first abort"}));
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
}

TEST_F(ScriptedModule, AnAbortStopsTheRowsAndFinishStillRuns) {
    AcquisitionOptions options;
    int calls = 0;
    options.progress = [&](long, long) { ++calls; };
    // Says yes once the second progress report has come, which happens in the second Continue; the
    // selectors therefore show two 2s and then Finish. The result is 1, the same as for a
    // cancelled dialog.
    options.abort = [&] { return calls == 2; };
    AcquisitionOutcome outcome = run(FakeScript{}, options);
    EXPECT_FALSE(outcome.image);
    EXPECT_EQ(outcome.stage, AcquisitionStage::Continue);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(std::string(journal.selectors), "41223");
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
}

// The acquisition itself leaves signals alone: inside another program (the SANE
// backend) its own SIGINT handler stays put for the whole run, and only the
// abort option stops the module.
TEST_F(ScriptedModule, TheCallersSignalHandlerStaysAndAbortStops) {
    // The handler is a lambda turned into a plain function pointer, so it cannot capture and needs
    // a flag with static storage.
    static volatile std::sig_atomic_t caught = 0;
    struct sigaction own {}, before {};
    own.sa_handler = [](int) { caught = 1; };
    sigemptyset(&own.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &own, &before), 0);
    AcquisitionOptions options;
    bool stop = false, handlerStayed = true;
    options.progress = [&](long done, long) {
        struct sigaction now {};
        // A null new action only queries the handler in place and changes nothing.
        sigaction(SIGINT, nullptr, &now);
        // The flag is accumulated, so a handler replaced at one report and put back by the next
        // still fails the test.
        handlerStayed = handlerStayed && now.sa_handler == own.sa_handler;
        if (done == 1) {
            // The handler has run by the time raise returns, and it only sets its flag. The run
            // ends because of the separate stop flag that the abort option reads.
            std::raise(SIGINT);
            stop = true;
        }
    };
    options.abort = [&] { return stop; };
    AcquisitionOutcome outcome = run(FakeScript{}, options);
    struct sigaction after {};
    // Puts back the handler the test program had and reads the one in place after the run. The
    // checks follow this call, so a failed one cannot leave the test's handler installed.
    sigaction(SIGINT, &before, &after);
    EXPECT_TRUE(handlerStayed);
    EXPECT_EQ(after.sa_handler, own.sa_handler);
    EXPECT_EQ(caught, 1);
    EXPECT_FALSE(outcome.image);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(std::string(journal.selectors), "41223");
}

}  // namespace
