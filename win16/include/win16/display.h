// Where the win16 screen is shown. Headless (the default) it lives only in
// memory; after openWindow it is shown 1:1 in a desktop window, input comes from
// that window, and the clock is the real one.
#pragma once

#include <string>

namespace win16::display {

// Opens the desktop window at the top-left of the display, with the title the
// host gives it; false with a reason when there is no display or it cannot be
// opened. The screen size must be set before. Opening an open window keeps it.
bool openWindow(const std::string& title, std::string* error);
void closeWindow();
bool windowOpen();

}  // namespace win16::display
