// The image the module delivers: RGB, 8 bits per sample, three interleaved
// samples per pixel in the bitmap file's blue, green, red order, which is why
// planeMap lists the planes backwards.
#include "host/describe_image.h"

void DescribeImage(FarPtr<AcquireRecord> recordPointer)
{
    // The record is resolved once for all its fields, as a 16-bit compiler
    // loaded its segment once; a record that does not fit its block faults here.
    AcquireRecord* record = &*recordPointer;
    LONG width;

    record->depth = 8;
    record->imageMode = ACQUIRE_MODE_RGB;
    record->planes = 3;

    record->colBytes = 3;
    record->planeBytes = 1;
    record->loPlane = 0;
    record->hiPlane = 2;

    record->planeMap[0] = 2;
    record->planeMap[1] = 1;
    record->planeMap[2] = 0;

    // Rows are padded to 4 bytes as in the bitmap file; a width of 32767 needs the
    // high word, hence the 32-bit arithmetic on the sign-extended width.
    width = record->imageSize.h;
    record->rowBytes = (width * 3 + 3) & ~(LONG)3;
}
