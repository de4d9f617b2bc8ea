#include "acquire_fixture.h"
#include "bitmap_file_builder.h"

namespace {

class ContinuePhaseTest : public AcquireTest {
protected:
    // A file of the shape, opened as Start opens it.
    void open(const BitmapShape& shape) {
        clearStartState();
        writeCaptured(buildBitmap(shape));
        OpenCapturedBitmap();
        ASSERT_EQ(moduleData.pendingResult, resultSuccess);
    }
    std::vector<uint8_t> delivered() const {
        const BYTE* data = record->data.get();
        return std::vector<uint8_t>(data, data + record->rowBytes);
    }
};

BitmapShape shape(int32_t width, int32_t height) {
    BitmapShape s;
    s.width = width;
    s.height = height;
    return s;
}

struct Step {
    int abortOnThisCall;  // abortProc answers "stop" in this call
    int16_t result;
    LONG progressDone;
    int16_t top;
    int16_t bottom;
    int dataRow;  // image row the data points at; -1 null
    LONG rowsDeliveredAfter;
};

struct Walk {
    const char* name;
    int32_t height;  // of the file; negative for a top-down one
    std::vector<Step> steps;
};

const Walk walks[] = {
    {"three rows, no abort", 3,
     {{0, 0, 0, 2, 3, 2, 1}, {0, 0, 1, 1, 2, 1, 2}, {0, 0, 2, 0, 1, 0, 3}, {0, 0, 3, -1, -1, -1, 4},
      {0, 0, 3, -1, -1, -1, 5}, {0, 0, 3, -1, -1, -1, 6}}},
    // The aborted call keeps the bottom row in data; the next call reads the row
    // the aborted one would have read.
    {"abort on call 2", 3,
     {{0, 0, 0, 2, 3, 2, 1}, {1, 1, 1, 1, 2, 2, 1}, {0, 0, 1, 1, 2, 1, 2}, {0, 0, 2, 0, 1, 0, 3},
      {0, 0, 3, -1, -1, -1, 4}}},
    {"abort on the final call", 3,
     {{0, 0, 0, 2, 3, 2, 1}, {0, 0, 1, 1, 2, 1, 2}, {0, 0, 2, 0, 1, 0, 3}, {1, 1, 3, -1, -1, 0, 3},
      {0, 0, 3, -1, -1, -1, 4}}},
    {"abort on the first call", 2, {{1, 1, 0, 1, 2, -1, 0}, {0, 0, 0, 1, 2, 1, 1}}},
    {"height 1", 1, {{0, 0, 0, 0, 1, 0, 1}, {0, 0, 1, -1, -1, -1, 2}}},
    {"height 0", 0, {{0, 0, 0, -1, -1, -1, 1}, {0, 0, 0, -1, -1, -1, 2}}},
    // A top-down file's first row is the image's top row; its end has top and
    // bottom at the height.
    {"top-down, three rows", -3,
     {{0, 0, 0, 0, 1, 0, 1}, {0, 0, 1, 1, 2, 1, 2}, {0, 0, 2, 2, 3, 2, 3}, {0, 0, 3, 3, 3, -1, 4}}},
};

TEST_F(ContinuePhaseTest, DeliversOneRowPerCallAndHonoursTheAbortTest) {
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        // Start refuses a file without rows, so a height of 0 can only be the
        // host's: a one-row file stands under it.
        const BitmapShape s = shape(5, w.height == 0 ? 1 : w.height);
        open(s);
        if (w.height == 0) record->imageSize.v = 0;
        const LONG rows = w.height < 0 ? -w.height : w.height;
        hostCalls() = HostCalls{};
        int call = 0;
        for (const Step& step : w.steps) {
            ++call;
            SCOPED_TRACE(testing::Message() << "call " << call);
            hostCalls().abortOnCall = step.abortOnThisCall ? hostCalls().abortCalls + 1 : 0;
            hostCalls().progress.clear();
            std::memset(&record->theRect, 0x55, sizeof(record->theRect));
            moduleData.pendingResult = 0x5555;

            Continue();

            EXPECT_EQ(moduleData.pendingResult, step.result);
            ASSERT_EQ(hostCalls().progress.size(), 1u);
            EXPECT_EQ(hostCalls().progress[0], std::make_pair(step.progressDone, rows));
            EXPECT_EQ(record->theRect.top, step.top);
            EXPECT_EQ(record->theRect.bottom, step.bottom);
            EXPECT_EQ(record->theRect.left, 0);
            EXPECT_EQ(record->theRect.right, 5);
            EXPECT_EQ(moduleData.persistent.rowsDelivered, step.rowsDeliveredAfter);
            if (step.dataRow < 0) {
                EXPECT_TRUE(record->data.isNull());
            } else {
                ASSERT_EQ(record->data, moduleData.persistent.rowBuffer);
                EXPECT_EQ(delivered(), imageRow(s, step.dataRow));
            }
        }
        EXPECT_TRUE(win16::testing::messageBoxes().empty());
        Finish();
    }
}

// The host's height is taken as signed: a negative one ends the image at once.
TEST_F(ContinuePhaseTest, NegativeHostHeightEndsTheImageWithoutARead) {
    open(shape(5, 3));
    record->imageSize.v = -4;

    Continue();

    EXPECT_EQ(moduleData.pendingResult, resultSuccess);
    EXPECT_EQ(hostCalls().progress, (std::vector<std::pair<LONG, LONG>>{{-4, -4}}));
    EXPECT_EQ(record->theRect.top, -1);
    EXPECT_EQ(record->theRect.bottom, -1);
    EXPECT_TRUE(record->data.isNull());
    EXPECT_EQ(moduleData.persistent.rowsDelivered, 1);
    record->imageSize.v = 3;
    Continue();
    EXPECT_EQ(delivered(), imageRow(shape(5, 3), 2)) << "the file was read before";
    Finish();
}

// A row that cannot be read whole: 108 with the file's name; data already points
// at the partly filled buffer, rowsDelivered has moved on, the description is not
// written again.
TEST_F(ContinuePhaseTest, ShortRowIsReported) {
    struct Case {
        const char* name;
        size_t cutBytes;     // taken off the end of the file
        int shortReadCall;   // the nth read of Continue returns too little; 0 none
        int failingCall;
    };
    const Case cases[] = {
        {"file one row short", 16, 0, 3},
        {"file one byte short", 1, 0, 3},
        {"read cut short", 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BitmapShape s = shape(5, 3);
        clearStartState();
        std::vector<uint8_t> bytes = buildBitmap(s);
        bytes.resize(bytes.size() - c.cutBytes);
        writeCaptured(bytes);
        OpenCapturedBitmap();
        ASSERT_EQ(moduleData.pendingResult, resultSuccess);
        win16::testing::clearMessageBoxes();
        if (c.shortReadCall) win16::testing::cutFileReadShort(c.shortReadCall, 7);

        for (int call = 1; call < c.failingCall; ++call) {
            Continue();
            ASSERT_EQ(moduleData.pendingResult, resultSuccess);
        }
        record->imageMode = 0x5555;
        Continue();

        EXPECT_EQ(moduleData.pendingResult, resultRowUnread);
        auto boxes = win16::testing::messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "The image data of the temporary file could not be read.\n" + bmpPath.string() + "\n(108,0x6c)");
        EXPECT_EQ(record->data, moduleData.persistent.rowBuffer);
        EXPECT_EQ(moduleData.persistent.rowsDelivered, c.failingCall);
        EXPECT_EQ(record->imageMode, 0x5555) << "DescribeImage ran";
        win16::testing::resetFaults();
        Finish();
        EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocksBefore);
    }
}

// Continue without a successful Start reads nothing and tells the host that no
// row came, rather than ending the image as if it were complete.
TEST_F(ContinuePhaseTest, WithoutAStartNothingIsReadAndNothingCrashes) {
    struct Case {
        const char* name;
        bool withFile;  // Start got as far as its last step: the file is recorded, the buffer is not
    };
    for (const Case& c : {Case{"a new block", false}, Case{"row buffer missing", true}}) {
        SCOPED_TRACE(c.name);
        clearStartState();
        win16::testing::clearMessageBoxes();
        writeCaptured(buildBitmap(shape(4, 2)));
        if (c.withFile) {
            win16::testing::armFault(win16::testing::FaultPoint::GlobalAlloc, 1);
            OpenCapturedBitmap();
            ASSERT_EQ(moduleData.pendingResult, resultNoMemory);
            win16::testing::resetFaults();
        } else {
            record->imageSize.v = 2;
            record->imageSize.h = 4;
        }
        record->data = FarPtr<BYTE>::fromValue(0x55555555);

        Continue();

        EXPECT_EQ(moduleData.pendingResult, resultRowUnread);
        EXPECT_TRUE(record->data.isNull());
        ASSERT_EQ(win16::testing::messageBoxes().size(), 1u);
        EXPECT_EQ(win16::testing::messageBoxes()[0].text,
                  "The image data of the temporary file could not be read.\n" + bmpPath.string() + "\n(108,0x6c)");

        // With no rows to give, the image simply ends.
        record->imageSize.v = 0;
        Continue();
        EXPECT_EQ(moduleData.pendingResult, resultSuccess);
        EXPECT_TRUE(record->data.isNull());
        Finish();
        EXPECT_EQ(win16::testing::openFiles(), filesBefore);
    }
}

}  // namespace
