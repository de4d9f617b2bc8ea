// The desktop: what shows where no window is. It repaints itself at once.
#pragma once

#include "user/owned_region.h"

namespace win16::user {

inline constexpr COLORREF kDesktopColor = RGB(0, 128, 128);

// Paints the part of `area` (screen coordinates) that no visible window covers.
void repaintDesktop(const OwnedRegion& area);
// Paints the whole desktop and has every window repaint, the first time and
// whenever the screen has changed size since.
void ensureDesktop();

}  // namespace win16::user
