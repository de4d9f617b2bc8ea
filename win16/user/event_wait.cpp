// Waiting for the next message. Headless, nothing outside the program can send
// one, so the only thing worth waiting for is a timer: the clock jumps to it.
#include "user/event_wait.h"

#include "user/message_queue.h"
#include "user/timers.h"
#include "user/virtual_clock.h"

namespace win16::user {

bool waitForMessage(const MessageFilter& filter) {
    if (messageReady(filter)) return true;
    if (!filter.wantsMessage(WM_TIMER)) return false;
    auto due = nextTimerDue(filter.window);
    if (!due) return false;
    advanceClockTo(*due);
    return true;
}

bool waitForMessage() { return waitForMessage(MessageFilter{}); }

bool isHeadless() { return true; }

}  // namespace win16::user
