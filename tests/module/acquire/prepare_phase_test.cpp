/*
 * Crosses Windows versions with memory offers and checks what Prepare writes to the host's record
 * and to pendingResult. Each pair gets a new record, reached through moduleData.hostBlock. The
 * record's fields must come out the same on every version; the version decides only the result and
 * the message box.
 */
#include "acquire/phases.h"
#include "host/module_data.h"
#include "host/result_codes.h"
#include "module_test_support.h"
#include "qm5/plugin_interface.h"

namespace {

using PreparePhaseTest = ModuleTest;

TEST_F(PreparePhaseTest, SettlesMemoryAndRefusesWindowsBefore310) {
    struct Offer {
        DWORD maxData;
        DWORD maxDataAfter;
        int16_t result;  // on an adequate Windows
    };
    // The limit is 66816: one byte less is refused and left as offered, while 1000000 is lowered
    // to it.
    const Offer offers[] = {
        {66816, 66816, resultSuccess},
        {66815, 66815, resultNoMemory},
        {1000, 1000, resultNoMemory},
        {1000000, 66816, resultSuccess},
        {0x80000000, 66816, resultSuccess},  // unsigned: plenty, not negative
    };
    struct Version {
        int major;
        int minor;
        bool adequate;
    };
    // The minor number counts as a whole number, so 3.9 is older than 3.10; 2.10 and 4.0 show that
    // the major number goes first.
    const Version versions[] = {
        {3, 0, false}, {2, 10, false}, {3, 9, false},
        {3, 10, true}, {3, 11, true},  {3, 95, true}, {4, 0, true},
    };
    for (const Version& v : versions) {
        for (const Offer& o : offers) {
            SCOPED_TRACE(testing::Message() << "Windows " << v.major << "." << v.minor
                                            << ", offer " << o.maxData);
            win16::automation::setWindowsVersion(v.major, v.minor);
            win16::testing::clearMessageBoxes();
            GlobalRecord<AcquireRecord> record;
            record->maxData = o.maxData;
            record->imageSize.h = 640;
            moduleData.hostBlock = record.far();
            moduleData.pendingResult = 0x5555;

            Prepare();

            EXPECT_EQ(record->maxData, o.maxDataAfter);
            EXPECT_EQ(record->imageMode, 3);
            // 640 pixels at 3 bytes each.
            EXPECT_EQ(record->rowBytes, 1920);
            auto boxes = win16::testing::messageBoxes();
            if (v.adequate) {
                EXPECT_EQ(moduleData.pendingResult, o.result);
                EXPECT_TRUE(boxes.empty());
            } else {
                // The old version outranks a memory shortage: 3.0 with an offer of 1000 gives
                // resultOldWindows, not resultNoMemory.
                EXPECT_EQ(moduleData.pendingResult, resultOldWindows);
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].text,
                          "The plugin does not work on this version of Windows.\n\n(101,0x65)");
            }
        }
    }
}

}  // namespace
