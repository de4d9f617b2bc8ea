// A small module for the loader's tests. Its load and exit procedures show
// themselves through message boxes, which the platform records.
#include "win16/windows.h"

extern "C" {

BOOL LibMain(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
    char text[64];
    wsprintf(text, "LibMain %u %u", heapSize, instance == dataSegment);
    MessageBox(0, text, "TestMod", MB_OK);
    return TRUE;
}

int16_t WEP(int16_t exitCode) {
    MessageBox(0, "WEP", "TestMod", MB_OK);
    return 1;
}

LONG ADDONE(LONG value) { return value + 1; }

LONG NOORDINAL(void) { return 42; }

LONG NOTEXPORTED(void) { return 7; }
}
