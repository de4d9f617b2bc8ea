/*
 * Checks which bytes of the host's record DescribeImage writes and what it puts there. Each width
 * gets a fresh record filled with 0x55; after the call the fields are compared, then the bytes
 * outside the listed ranges must still be 0x55.
 */
#include "host/describe_image.h"

#include "module_test_support.h"

namespace {

struct WrittenField {
    size_t offset;
    size_t size;
};

// Every byte DescribeImage may write; the rest of the record is the host's.
const WrittenField writtenFields[] = {
    {16, 2},   // imageMode
    {22, 2},   // depth
    {24, 2},   // planes
    {814, 2},  // loPlane
    {816, 2},  // hiPlane
    {818, 2},  // colBytes
    {820, 4},  // rowBytes
    {824, 4},  // planeBytes
    {1099, 6}, // planeMap
};

bool isWritten(size_t offset) {
    for (const WrittenField& field : writtenFields)
        if (offset >= field.offset && offset < field.offset + field.size) return true;
    return false;
}

using DescribeImageTest = ModuleTest;

TEST_F(DescribeImageTest, WritesTheFixedDescriptionAndRowBytesForEachWidth) {
    struct Case {
        int16_t width;
        LONG rowBytes;
    };
    // A row is three bytes per pixel rounded up to a multiple of 4: width 5 gives 15, then 16;
    // 32767 gives 98301, then 98304; -2 gives -6, then -4.
    const Case cases[] = {
        {0, 0}, {1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {640, 1920},
        {32767, 98304},  // needs the high word
        {-2, -4},        // the width is sign-extended, not taken as 65534
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        GlobalRecord<AcquireRecord> record;
        record->imageSize.h = c.width;

        DescribeImage(record.far());

        EXPECT_EQ(record->rowBytes, c.rowBytes);
        EXPECT_EQ(record->imageMode, 3);
        EXPECT_EQ(record->depth, 8);
        EXPECT_EQ(record->planes, 3);
        EXPECT_EQ(record->loPlane, 0);
        EXPECT_EQ(record->hiPlane, 2);
        EXPECT_EQ(record->colBytes, 3);
        EXPECT_EQ(record->planeBytes, 1);
        EXPECT_EQ(WORD(record->planeMap[0]), 2);
        EXPECT_EQ(WORD(record->planeMap[1]), 1);
        EXPECT_EQ(WORD(record->planeMap[2]), 0);
        EXPECT_EQ(record->imageSize.h, c.width);
        for (size_t offset = 0; offset < sizeof(AcquireRecord); ++offset) {
            // Bytes 20 and 21 are imageSize.h, which the test sets itself; the check above shows
            // that it kept its value.
            if (isWritten(offset) || offset == 20 || offset == 21) continue;
            ASSERT_EQ(record.bytes()[offset], 0x55) << "byte " << offset << " was touched";
        }
    }
}

}  // namespace
