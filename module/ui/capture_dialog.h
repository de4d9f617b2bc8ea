// The capture dialog: the board's live video in a child window sized to it,
// above the header band and the OK and Cancel buttons. OK has the driver save
// the current frame into tempFileName; Cancel ends without saving.
#pragma once

#include "win16/windows.h"

extern "C" {
// The exported dialog procedure (ordinal 2), a DlgProcSig. It ends the dialog
// with 1 after OK, also when the save failed, and with 2 after Cancel.
BOOL ACQUIREPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

// Runs the capture dialog modally over the host's window. False, with
// pendingResult 1, when the user cancelled or the dialog could not be made.
BOOL RunCaptureDialog(void);
