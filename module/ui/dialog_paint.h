// The look both dialogs share: light grey under the dialog and every control,
// and the owner-drawn header band.
#pragma once

#include "win16/windows.h"

#define panelGrey RGB(192, 192, 192)

// Answers WM_ERASEBKGND (the client area filled with lightBrush, 1), WM_CTLCOLOR
// (the background colour set to panelGrey, lightBrush) and WM_DRAWITEM (drawn by
// DrawItemDispatch, yet 0, as the original answered); any other message gets 0,
// as a dialog procedure answers what it leaves alone. The dialog that is open
// owns lightBrush.
BOOL HandleDialogPaint(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
