// The virtual clock of headless runs: time passes only when the message loop
// has nothing to do but wait for a timer, so no run waits for wall time and every
// run sees the same times.
#include "user/virtual_clock.h"

#include "display/window_display.h"
#include "win16/display.h"

#include "win16/automation.h"

namespace win16::user {
namespace {

DWORD& clock() {
    static DWORD now = 0;
    return now;
}

}  // namespace

// With a desktop window the clock is the real one: a person waits in real time.
DWORD virtualNow() { return win16::display::windowOpen() ? win16::display::realNow() : clock(); }

// Times wrap after 49 days, as GetTickCount did: "later" is judged by the
// signed difference.
void advanceClockTo(DWORD time) {
    if (win16::display::windowOpen()) return;
    if (int32_t(time - clock()) > 0) clock() = time;
}

}  // namespace win16::user

extern "C" DWORD GetTickCount(void) { return win16::user::virtualNow(); }

namespace win16::automation {

DWORD virtualTime() { return win16::user::virtualNow(); }

}  // namespace win16::automation
