// The About box: the header band, the product title and the credits. It has no
// buttons: any command or mouse press closes it, always with the value 1.
#pragma once

#include "win16/windows.h"

extern "C" {
// The exported dialog procedure (ordinal 100), a DlgProcSig.
BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
