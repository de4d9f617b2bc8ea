// A screen that grows to hold its windows. Shown in a desktop window that
// scales it down to fit the desktop, the screen is never too small for a
// window: one larger than it makes it grow and is moved onto it, so that
// every part of it can be reached. Headless the screen keeps its size and a
// window may overhang it, as on the original.
#pragma once

#include "win16/windows.h"

namespace win16::user {

// After a top-level window was placed or sized.
void holdWindowOnScreen(HWND window);
// After a top-level window is gone: a grown screen goes back to its own size,
// or to what the largest window still there needs.
void fitScreenToWindows();

}  // namespace win16::user
