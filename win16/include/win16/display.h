// Where the win16 screen is shown. Headless (the default) it lives only in
// memory; after openWindow it is shown 1:1 in a desktop window, input comes from
// that window, and the clock is the real one.
#pragma once

#include <string>

#include "win16/platform_api.h"

namespace win16::display {

// The screen's size in a window: as set before the open, or the size of the
// desktop's usable area, so that the dialogs fit what the person's screen holds.
enum class WindowScreen { AsSet, DesktopSize };

// Opens the desktop window at the top-left of the display's usable area, with
// the title the host gives it; false with a reason when there is no display or
// it cannot be opened. Opening an open window keeps it, and its screen.
WIN16_API bool openWindow(const std::string& title, std::string* error, WindowScreen screen = WindowScreen::AsSet);
WIN16_API void closeWindow();
WIN16_API bool windowOpen();

}  // namespace win16::display
