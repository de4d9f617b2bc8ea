// The clock behind GetTickCount, message times and timers: the display back
// end's (virtual headless, real with a window).
#pragma once

#include "win16/windows.h"

namespace win16::user {

// Milliseconds since start. Headless, the clock stands still until a wait
// moves it on to the next timer.
DWORD tickCount();

}  // namespace win16::user
