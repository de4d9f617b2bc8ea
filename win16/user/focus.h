// Focus, capture and the active window, as the rest of USER sees them.
#pragma once

#include "win16/windows.h"

namespace win16::user {

// Makes a shown top-level window the active one: WM_ACTIVATE to the window
// that was active (wParam 0) and to the new one (wParam 1), which then comes to
// the top of the z order.
void activateWindow(HWND window);
// The window (hidden, disabled or going away) can no longer hold the focus,
// the capture or the activation: each passes on. If it was active, its owner or
// else the topmost shown, enabled top-level window becomes active.
void releaseInputFrom(HWND window, bool includingActivation);

HWND captureWindow();

}  // namespace win16::user
