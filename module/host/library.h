// The library's load and exit procedures and its one exported stub.
#pragma once

#include "win16/windows.h"

extern "C" {
BOOL LibMain(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine);
int16_t WEP(int16_t exitCode);
int16_t ___EXPORTEDSTUB(void);
}
