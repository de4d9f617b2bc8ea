// Waiting for the next message. Headless, nothing outside the program can send
// one, so the only thing worth waiting for is a timer: the clock jumps to it.
// With a desktop window a person can always act, so the wait sleeps on the
// window's events until the next timer is due.
#include "user/event_wait.h"

#include "display/window_display.h"
#include "win16/display.h"

#include "user/message_queue.h"
#include "user/timers.h"
#include "user/virtual_clock.h"

namespace win16::user {

bool waitForMessage(const MessageFilter& filter) {
    if (messageReady(filter)) return true;
    if (win16::display::windowOpen()) {
        win16::display::waitForEvents(filter.wantsMessage(WM_TIMER) ? nextTimerDue(filter.window) : std::nullopt);
        return true;
    }
    if (!filter.wantsMessage(WM_TIMER)) return false;
    auto due = nextTimerDue(filter.window);
    if (!due) return false;
    advanceClockTo(*due);
    return true;
}

bool waitForMessage() { return waitForMessage(MessageFilter{}); }

bool isHeadless() { return !win16::display::windowOpen(); }

}  // namespace win16::user
