// SetTimer and KillTimer. A timer is not a queued message: when it falls due it
// is reported by the next GetMessage or PeekMessage that finds nothing else to
// do, and its next time is set one period after it was taken. So a timer fires
// at most once per wait, however far behind it is.
#include "user/timers.h"

#include <algorithm>
#include <vector>

#include "kernel/injected_faults.h"
#include "kernel/trace.h"
#include "user/clock.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

struct Timer {
    HWND window;
    UINT id;
    UINT elapse;
    FARPROC proc;
    DWORD due;
};

std::vector<Timer>& timers() {
    static std::vector<Timer> instance;
    return instance;
}

bool dueNow(const Timer& t) { return int32_t(tickCount() - t.due) >= 0; }

// Timers of no window get ids of their own, which never clash with each other.
UINT freshId() {
    static UINT next = 0;
    for (;;) {
        next = UINT(next + 1);
        if (next == 0) continue;
        bool taken = std::any_of(timers().begin(), timers().end(),
                                 [](const Timer& t) { return t.window == 0 && t.id == next; });
        if (!taken) return next;
    }
}

}  // namespace

std::optional<DueTimer> takeDueTimer(HWND window, bool remove) {
    Timer* earliest = nullptr;
    for (Timer& t : timers()) {
        if ((window != 0 && t.window != window) || !dueNow(t)) continue;
        if (!earliest || int32_t(t.due - earliest->due) < 0) earliest = &t;
    }
    if (!earliest) return std::nullopt;
    DueTimer due{earliest->window, earliest->id, earliest->proc};
    if (remove) earliest->due = tickCount() + earliest->elapse;
    return due;
}

std::optional<DWORD> nextTimerDue(HWND window) {
    std::optional<DWORD> next;
    for (const Timer& t : timers()) {
        if (window != 0 && t.window != window) continue;
        if (!next || int32_t(t.due - *next) < 0) next = t.due;
    }
    return next;
}

bool isLiveTimer(HWND window, UINT id, FARPROC proc) {
    return std::any_of(timers().begin(), timers().end(), [&](const Timer& t) {
        return t.window == window && t.id == id && t.proc == proc;
    });
}

void killTimersOf(HWND window) {
    std::erase_if(timers(), [window](const Timer& t) { return t.window == window; });
}

}  // namespace win16::user

using namespace win16::user;

// A window's timer is named by the id given, and setting it again restarts it;
// id 0 cannot name one, since 0 is the failure answer. A timer of no window
// needs a procedure, for there is no one else to tell.
extern "C" UINT SetTimer(HWND window, UINT id, UINT elapse, FARPROC proc) {
    if (win16::kernel::injectedFailure(win16::testing::FaultPoint::SetTimer)) {
        win16::kernel::traceInjectedFailure("SetTimer");
        return 0;
    }
    if (window != 0) {
        if (!validWindow(window, "SetTimer")) return 0;
        if (id == 0) {
            win16::trace("SetTimer: a window's timer needs an id other than 0");
            return 0;
        }
        std::erase_if(timers(), [&](const Timer& t) { return t.window == window && t.id == id; });
    }
    UINT period = std::max<UINT>(elapse, 1);
    if (window == 0) {
        if (!proc) {
            win16::trace("SetTimer: a timer of no window needs a timer procedure");
            return 0;
        }
        id = freshId();
    }
    timers().push_back(Timer{window, id, period, proc, tickCount() + period});
    return id;
}

extern "C" BOOL KillTimer(HWND window, UINT id) {
    size_t removed = std::erase_if(timers(), [&](const Timer& t) { return t.window == window && t.id == id; });
    return removed > 0;
}

namespace win16::testing {
int liveTimers() { return int(win16::user::timers().size()); }
}  // namespace win16::testing
