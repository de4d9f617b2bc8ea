// Update regions and the DCs that USER hands out.
#pragma once

#include "user/owned_region.h"
#include "user/window_table.h"

namespace win16::user {

// `area` (screen coordinates) shows something new: every window whose visible
// part meets it must repaint that part (its frame too), and the desktop repaints
// its own share at once.
void exposeScreenArea(const OwnedRegion& area);

// Sends WM_NCPAINT to every shown window whose frame waits to be drawn.
void paintPendingFrames();
// The first shown window, parents before children and top windows first, with
// something in its update region; 0 for none. `filter` 0 takes any window.
HWND windowNeedingPaint(HWND filter);

// A window that goes away gives back its update region and the DCs it holds.
void forgetPaintState(Window& window);

}  // namespace win16::user
