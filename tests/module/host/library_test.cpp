/*
 * Checks that LibMain stores its instance argument in moduleData and returns 1.
 */
#include "host/library.h"

#include "module_test_support.h"

namespace {

using LibraryTest = ModuleTest;

TEST_F(LibraryTest, LoadRecordsTheInstanceWhateverTheHeapSize) {
    char commandLine[] = "";
    for (WORD heapSize : {WORD(0), WORD(4096)}) {
        SCOPED_TRACE(heapSize);
        // Reset on each pass, or the first call's value would satisfy the second check.
        moduleData.moduleInstance = 0x5555;
        EXPECT_EQ(LibMain(0x2468, 0x1000, heapSize, commandLine), 1);
        EXPECT_EQ(moduleData.moduleInstance, 0x2468);
    }
}

}  // namespace
