// The focus, the capture and the active window.
#include "user/focus.h"

#include <algorithm>

#include "user/visible_regions.h"
#include "user/painting.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

// Keeps the focus, active and capture windows as handles in one static record and sends the
// messages that go with a change of focus or activation. A stored handle can outlive its window,
// so the getters look it up and zero it once the window is gone. A change is stored before any
// message is sent, because a window procedure may call back in here and change it again; the
// gaining window is told only if the record still names it.
struct InputState {
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
};

InputState& input() {
    static InputState instance;
    return instance;
}

HWND topLevelOf(HWND handle) {
    Window* w = findWindow(handle);
    while (w && findWindow(w->parent)) w = findWindow(w->parent);
    return w ? w->handle : 0;
}

bool canBeActive(HWND handle, HWND leaving) {
    Window* w = findWindow(handle);
    return w && w->visibleStyle() && !(w->style & WS_DISABLED) && !w->destroying &&
           !isWithin(handle, leaving);
}

// Brings a top-level window to the top of the z order and exposes what of it
// was covered.
void bringToTop(HWND handle) {
    auto& level = topLevelWindows();
    auto it = std::find(level.begin(), level.end(), handle);
    // An unlisted window, or one already first, needs no move and exposes nothing.
    if (it == level.end() || it == level.begin()) return;
    level.erase(it);
    level.insert(level.begin(), handle);
    if (Window* w = findWindow(handle)) exposeScreenArea(windowVisibleRegion(*w));
}

}  // namespace

void activateWindow(HWND handle) {
    HWND top = topLevelOf(handle);
    InputState& in = input();
    // A child's handle has been resolved to its top-level window, so activating within the active
    // window changes nothing, not even the z order.
    if (!top || in.active == top) return;
    HWND previous = in.active;
    in.active = top;
    bringToTop(top);
    if (findWindow(previous)) SendMessage(previous, WM_ACTIVATE, 0, MAKELONG(top, 0));
    if (findWindow(top) && in.active == top) SendMessage(top, WM_ACTIVATE, 1, MAKELONG(previous, 0));
}

void releaseInputFrom(HWND handle, bool includingActivation) {
    InputState& in = input();
    if (in.capture && isWithin(in.capture, handle)) in.capture = 0;
    if (in.focus && isWithin(in.focus, handle)) SetFocus(0);
    if (!includingActivation || !in.active || !isWithin(in.active, handle)) return;
    HWND leaving = in.active;
    HWND next = 0;
    Window* w = findWindow(leaving);
    // The owner is tried first; the loop below then keeps the first candidate in z order that
    // qualifies.
    if (w && canBeActive(w->owner, leaving)) next = w->owner;
    for (HWND candidate : topLevelWindows())
        if (!next && canBeActive(candidate, leaving)) next = candidate;
    if (next) {
        // Called after the loop, since activation reorders the list being walked.
        activateWindow(next);
        return;
    }
    in.active = 0;
    if (findWindow(leaving)) SendMessage(leaving, WM_ACTIVATE, 0, 0);
}

HWND captureWindow() {
    InputState& in = input();
    if (in.capture && !findWindow(in.capture)) in.capture = 0;
    return in.capture;
}

}  // namespace win16::user

using namespace win16::user;

extern "C" HWND SetFocus(HWND window) {
    if (window != 0 && !validWindow(window, "SetFocus")) return 0;
    InputState& in = input();
    // A focus window that no longer exists counts as 0 and gets no WM_KILLFOCUS.
    HWND previous = findWindow(in.focus) ? in.focus : 0;
    if (window == previous) return previous;
    in.focus = window;
    if (previous) SendMessage(previous, WM_KILLFOCUS, window, 0);
    if (window && in.focus == window && findWindow(window)) SendMessage(window, WM_SETFOCUS, previous, 0);
    return previous;
}

extern "C" HWND GetFocus(void) {
    InputState& in = input();
    if (in.focus && !findWindow(in.focus)) in.focus = 0;
    return in.focus;
}

extern "C" HWND GetActiveWindow(void) {
    InputState& in = input();
    if (in.active && !findWindow(in.active)) in.active = 0;
    return in.active;
}

extern "C" HWND SetCapture(HWND window) {
    HWND previous = captureWindow();
    // A bad handle leaves the capture as it was, and the caller still learns who holds it.
    if (window != 0 && !validWindow(window, "SetCapture")) return previous;
    input().capture = window;
    return previous;
}

extern "C" void ReleaseCapture(void) { input().capture = 0; }
