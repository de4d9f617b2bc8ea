// Timers, as the message loop sees them.
#pragma once

#include <optional>

#include "win16/windows.h"

namespace win16::user {

struct DueTimer {
    HWND window;
    UINT id;
    FARPROC proc;
};

// A timer of the window (any window for 0) that is due now. Taking it (`remove`)
// sets its next time one period from now.
std::optional<DueTimer> takeDueTimer(HWND window, bool remove);
// When the next timer of the window (any for 0) falls due; none without timers.
std::optional<DWORD> nextTimerDue(HWND window);
bool isLiveTimer(HWND window, UINT id, FARPROC proc);
// Kills every timer of a window that is going away.
void killTimersOf(HWND window);

}  // namespace win16::user
