// Every result code the module writes to the host's result word. 101 to 109 are
// failures the module has already shown in a warning box; -108 and 1 show none
// (but for the palette buffer, which Start reports although its code is negative).
#pragma once

#define resultSuccess 0
#define resultCancelled 1          // Cancel in the capture dialog, or the host's abort test
#define resultOldWindows 101
#define resultNot24Bit 102
#define resultTempNotOpened 103
#define resultNotDib 104
#define resultInfoSizeUnread 105
#define resultInfoUnread 106
#define resultPaletteUnread 107
#define resultRowUnread 108
#define resultBitmapUnsupported 109  // a bitmap of a form, size or layout the module cannot deliver
#define resultTempNotMade 110        // no temporary file name could be had
#define resultNoMemory (-108)
#define resultBadSelector (-30000)
