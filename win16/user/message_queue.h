// The application's message queue, as the rest of USER sees it.
#pragma once

#include "win16/windows.h"

namespace win16::user {

// Which messages a GetMessage or PeekMessage call asks for.
struct MessageFilter {
    HWND window = 0;  // 0: any window
    UINT first = 0;   // first = last = 0: any message
    UINT last = 0;

    bool wantsWindow(HWND w) const { return window == 0 || window == w; }
    bool wantsMessage(UINT m) const { return (first == 0 && last == 0) || (m >= first && m <= last); }
};

// True when a GetMessage with this filter would return without waiting.
bool messageReady(const MessageFilter& filter);

// As waitForMessage (event_wait.h), for a loop that takes only some messages:
// the clock moves on only to a timer that the filter lets through.
bool waitForMessage(const MessageFilter& filter);

// Drops the posted messages of a window that is going away.
void dropMessagesFor(HWND window);

// Marks a WM_KEYDOWN whose WM_CHAR is already queued (automated input), so that
// TranslateMessage does not queue a second one. Bit 25 of a key message's
// lParam is reserved on the original and never set by the keyboard driver.
constexpr LPARAM kKeyAlreadyTranslated = LPARAM(1) << 25;

// Keeps GetKeyState's answers: called for every message taken from the queue.
void noteKeyMessage(const MSG& msg);

// Where the last input happened, in screen coordinates, for MSG::pt.
void setInputPoint(POINT screen);

}  // namespace win16::user
