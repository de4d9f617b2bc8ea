// Showing, moving, sizing and stacking windows, and their coordinates.
//
// Whatever changes on the screen is exposed at once: the union of where the
// window was and where it is now repaints, in the window itself, in whatever it
// uncovered and on the desktop. The window is not scrolled into its new place,
// it repaints whole.
#include <algorithm>

#include "kernel/trace.h"
#include "user/desktop.h"
#include "user/focus.h"
#include "user/painting.h"
#include "user/screen_growth.h"
#include "user/visible_regions.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

// The window's own position plus the offset of its client area inside it. With the left edge at 10
// and a client area that starts 1 in, x is 11.
POINT clientOriginInParent(const Window& w) {
    RECT client = clientRectInWindow(w);
    return POINT{int16_t(w.rect.left + client.left), int16_t(w.rect.top + client.top)};
}

// Moves the window in its sibling list to just below `insertAfter` (0: the top);
// true when the order changed.
bool restack(Window& w, HWND insertAfter) {
    auto& siblings = siblingsOf(w);
    if (insertAfter == w.handle) return false;
    if (insertAfter != 0 && std::find(siblings.begin(), siblings.end(), insertAfter) == siblings.end()) {
        win16::trace("SetWindowPos: the window to insert after is no sibling; z order kept");
        return false;
    }
    // Kept for the comparison at the end, so that putting a window back where it already was
    // counts as no change and repaints nothing.
    std::vector<HWND> before = siblings;
    std::erase(siblings, w.handle);
    // The search runs after the erase, which shifts the elements and invalidates iterators. Moving
    // A below C in A, B, C first leaves B, C, then gives B, C, A.
    auto at = insertAfter == 0 ? siblings.begin()
                               : std::find(siblings.begin(), siblings.end(), insertAfter) + 1;
    siblings.insert(at, w.handle);
    return siblings != before;
}

}  // namespace
}  // namespace win16::user

using namespace win16::user;

// Any command but SW_HIDE shows the window; showing a top-level window
// activates it. The answer is whether the window was visible before.
extern "C" BOOL ShowWindow(HWND window, int16_t command) {
    ensureDesktop();
    Window* w = validWindow(window, "ShowWindow");
    if (!w) return FALSE;
    BOOL wasVisible = w->visibleStyle() ? TRUE : FALSE;
    bool show = command != SW_HIDE;
    // A window already in the wanted state gets no message and no repaint, though a show command
    // still goes on to activate a top-level window.
    if (show != bool(wasVisible)) {
        SendMessage(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
        // The window's procedure runs during the message and may destroy the window, so the
        // pointer is looked up again before use.
        if (!(w = findWindow(window))) return wasVisible;
        if (show) {
            w->style |= WS_VISIBLE;
            exposeScreenArea(windowVisibleRegion(*w));
        } else {
            // Taken while the window still counts as visible, but exposed only after the bit is
            // cleared, so that the repaint goes to what lay beneath and not to the window itself.
            OwnedRegion uncovered = windowVisibleRegion(*w);
            w->style &= ~DWORD(WS_VISIBLE);
            exposeScreenArea(uncovered);
            releaseInputFrom(window, true);
        }
    }
    w = findWindow(window);
    if (show && w && !w->isChild()) activateWindow(window);
    return wasVisible;
}

extern "C" BOOL SetWindowPos(HWND window, HWND insertAfter, int16_t x, int16_t y, int16_t width,
                             int16_t height, UINT flags) {
    ensureDesktop();
    Window* w = validWindow(window, "SetWindowPos");
    if (!w) return FALSE;
    // The old area, rectangles and style must be saved before anything changes: the repaint and
    // the messages below are worked out from the difference.
    OwnedRegion exposed = windowVisibleRegion(*w);
    RECT old = w->rect;
    RECT oldClient = clientRectInWindow(*w);
    DWORD oldStyle = w->style;

    // Shifts both corners, so the size survives a pure move. The new right and bottom are then
    // measured from the moved corner: left 10 moved to 30 with width 100 gives right 130.
    if (!(flags & SWP_NOMOVE)) OffsetRect(&w->rect, int16_t(x - w->rect.left), int16_t(y - w->rect.top));
    if (!(flags & SWP_NOSIZE)) {
        // A negative width or height counts as 0, so the rectangle never turns inside out.
        w->rect.right = int16_t(w->rect.left + std::max<int16_t>(width, 0));
        w->rect.bottom = int16_t(w->rect.top + std::max<int16_t>(height, 0));
    }
    bool restacked = !(flags & SWP_NOZORDER) && restack(*w, insertAfter);
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    else if (flags & SWP_HIDEWINDOW) w->style &= ~DWORD(WS_VISIBLE);
    if (flags & SWP_FRAMECHANGED) w->framePending = true;

    bool moved = old.left != w->rect.left || old.top != w->rect.top;
    bool sized = (old.right - old.left) != (w->rect.right - w->rect.left) ||
                 (old.bottom - old.top) != (w->rect.bottom - w->rect.top);
    bool changed = moved || sized || restacked || oldStyle != w->style || (flags & SWP_FRAMECHANGED);
    if (changed && !(flags & SWP_NOREDRAW)) {
        // Old and new places together: an uncovered window 100 wide that moves from left 10 to 30
        // exposes 10 to 130.
        exposed.unite(windowVisibleRegion(*w));
        exposeScreenArea(exposed);
    }
    // Everything still needed from the window is copied into locals here, because the message
    // handlers below may destroy it; from here on only the handle is used.
    bool hidden = (oldStyle & WS_VISIBLE) && !(w->style & WS_VISIBLE);
    bool shown = !(oldStyle & WS_VISIBLE) && (w->style & WS_VISIBLE);
    bool topLevel = !w->isChild();
    RECT client = clientRectInWindow(*w);
    POINT origin = clientOriginInParent(*w);

    if (hidden) releaseInputFrom(window, true);
    // WM_MOVE follows the client origin, not the window's corner, and is sent even when
    // SWP_NOREDRAW held back the repaint.
    POINT oldOrigin{int16_t(old.left + oldClient.left), int16_t(old.top + oldClient.top)};
    if (findWindow(window) && (origin.x != oldOrigin.x || origin.y != oldOrigin.y))
        SendMessage(window, WM_MOVE, 0, MAKELONG(origin.x, origin.y));
    // Checked afresh, since the WM_MOVE handler may have destroyed the window. Only a changed
    // client size sends WM_SIZE.
    if (findWindow(window) && (client.right - client.left != oldClient.right - oldClient.left ||
                               client.bottom - client.top != oldClient.bottom - oldClient.top))
        SendMessage(window, WM_SIZE, 0, MAKELONG(client.right - client.left, client.bottom - client.top));
    if (shown && topLevel && !(flags & SWP_NOACTIVATE) && findWindow(window)) activateWindow(window);
    if (sized && topLevel) holdWindowOnScreen(window);
    return TRUE;
}

extern "C" void MoveWindow(HWND window, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
    // The 0 for the window to insert after has no effect, as SWP_NOZORDER skips the restacking.
    SetWindowPos(window, 0, x, y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

extern "C" void GetWindowRect(HWND window, RECT* rect) {
    Window* w = validWindow(window, "GetWindowRect");
    if (w && rect) *rect = screenRectOf(*w);
}

extern "C" void GetClientRect(HWND window, RECT* rect) {
    Window* w = validWindow(window, "GetClientRect");
    if (!w || !rect) return;
    // Only the size is kept: a client area from 1, 21 to 101, 71 in the window is reported as 0,
    // 0, 100, 50.
    RECT client = clientRectInWindow(*w);
    *rect = RECT{0, 0, int16_t(client.right - client.left), int16_t(client.bottom - client.top)};
}

extern "C" void ClientToScreen(HWND window, POINT* point) {
    Window* w = validWindow(window, "ClientToScreen");
    if (!w || !point) return;
    RECT client = clientScreenRectOf(*w);
    // With the client area's left edge at screen column 40, client x 5 becomes 45; ScreenToClient
    // takes the 40 off again.
    point->x = int16_t(point->x + client.left);
    point->y = int16_t(point->y + client.top);
}

extern "C" void ScreenToClient(HWND window, POINT* point) {
    Window* w = validWindow(window, "ScreenToClient");
    if (!w || !point) return;
    RECT client = clientScreenRectOf(*w);
    point->x = int16_t(point->x - client.left);
    point->y = int16_t(point->y - client.top);
}
