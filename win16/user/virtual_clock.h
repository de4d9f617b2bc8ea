// The clock behind GetTickCount and message times.
#pragma once

#include "win16/windows.h"

namespace win16::user {

// Milliseconds since start. Headless, the clock stands still until a wait
// moves it on to the next timer.
DWORD virtualNow();
// Moves the clock on to `time`; never backwards.
void advanceClockTo(DWORD time);

}  // namespace win16::user
