// The window back end, as USER's wait and clock use it.
#pragma once

#include <optional>

#include "win16/windows.h"

namespace win16::display {

// Milliseconds of the real clock since the window opened.
DWORD realNow();

// Shows the screen, then sleeps on the desktop's events until one arrives or
// the clock reaches `due`; the events become queued messages.
void waitForEvents(std::optional<DWORD> due);

}  // namespace win16::display
