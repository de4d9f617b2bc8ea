// Creating and destroying windows, and what a window tells about itself.
#include <algorithm>

#include "gdi/screen.h"
#include "kernel/injected_faults.h"
#include "kernel/trace.h"
#include "user/desktop.h"
#include "user/focus.h"
#include "user/message_queue.h"
#include "user/painting.h"
#include "user/screen_growth.h"
#include "user/timers.h"
#include "user/visible_regions.h"
#include "user/window_classes.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

// Climbs from a child to the top of its tree, so that an owner is a top-level window even when
// CreateWindow was handed a child as parent. Handle 0 gives 0.
HWND topLevelOf(HWND handle) {
    Window* w = findWindow(handle);
    while (w && findWindow(w->parent)) w = findWindow(w->parent);
    return w ? w->handle : 0;
}

// CW_USEDEFAULT places and sizes a top-level window in the screen's upper left
// eighth and three quarters of it; a child gets 0.
void applyDefaults(bool child, int16_t& x, int16_t& y, int16_t& width, int16_t& height) {
    int16_t sw = win16::gdi::screenWidth(), sh = win16::gdi::screenHeight();
    // x alone decides for both coordinates, and width below for both extents; a y or height given
    // beside the default is overwritten. On a 640 by 480 screen the result is (80, 60), sized 480
    // by 360.
    if (x == CW_USEDEFAULT) {
        x = child ? 0 : int16_t(sw / 8);
        y = child ? 0 : int16_t(sh / 8);
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : int16_t(sw * 3 / 4);
        height = child ? 0 : int16_t(sh * 3 / 4);
    }
    width = std::max<int16_t>(width, 0);
    height = std::max<int16_t>(height, 0);
}

// Every window of the tree gets WM_DESTROY, a parent before its children. A
// window destroyed meanwhile by a procedure is skipped.
void sendDestroyMessages(HWND handle) {
    Window* w = findWindow(handle);
    if (!w || w->destroying) return;
    // Set before the message goes out, so that a procedure calling DestroyWindow from WM_DESTROY
    // returns at once instead of starting a second round.
    w->destroying = true;
    SendMessage(handle, WM_DESTROY, 0, 0);
    w = findWindow(handle);
    if (!w) return;
    // A copy, because the children's procedures may change the list during the walk.
    std::vector<HWND> children = w->children;
    for (HWND child : children) sendDestroyMessages(child);
}

// Then children go first: each gets WM_NCDESTROY as the last message it sees.
void freeTree(HWND handle) {
    Window* w = findWindow(handle);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND child : children) freeTree(child);
    if (!findWindow(handle)) return;
    SendMessage(handle, WM_NCDESTROY, 0, 0);
    w = findWindow(handle);
    if (!w) return;
    // Cleaning up after the last message also catches timers and messages the procedure added
    // while handling WM_NCDESTROY. The unlinking and the class count need the Window, so the
    // release comes last.
    killTimersOf(handle);
    dropMessagesFor(handle);
    forgetPaintState(*w);
    std::erase(siblingsOf(*w), handle);
    w->windowClass->windows--;
    releaseWindow(handle);
}

}  // namespace
}  // namespace win16::user

using namespace win16::user;

extern "C" HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y,
                             int16_t width, int16_t height, HWND parent, WORD menu, HINSTANCE instance,
                             void* param) {
    ensureDesktop();
    if (win16::kernel::injectedFailure(win16::testing::FaultPoint::CreateWindow)) {
        win16::kernel::traceInjectedFailure("CreateWindow");
        return 0;
    }
    auto windowClass = findClass(className);
    if (!windowClass) {
        // A null name or an integer resource in place of a string cannot be printed and shows as
        // "?".
        win16::trace(std::string("CreateWindow: no class named \"") +
                     (className && !IS_INTRESOURCE(className) ? className : "?") + "\"");
        return 0;
    }
    if (parent != 0 && !validWindow(parent, "CreateWindow")) return 0;
    bool child = (style & WS_CHILD) != 0;
    if (child && parent == 0) {
        win16::trace("CreateWindow: a child window needs a parent");
        return 0;
    }
    applyDefaults(child, x, y, width, height);

    auto window = std::make_unique<Window>();
    window->windowClass = windowClass;
    window->proc = windowClass->proc;
    // The window stays hidden through its creation messages; `style` keeps the caller's WS_VISIBLE
    // for the ShowWindow at the end.
    window->style = style & ~DWORD(WS_VISIBLE);
    window->instance = instance;
    window->rect = RECT{x, y, int16_t(x + width), int16_t(y + height)};
    window->text = windowName ? windowName : "";
    window->extra.assign(size_t(windowClass->windowExtra), 0);
    window->createParam = param;
    // For a child, `menu` carries the control id that GetDlgItem looks for.
    if (child) {
        window->parent = parent;
        window->id = menu;
    } else {
        window->owner = topLevelOf(parent);
    }
    HWND handle = allocateWindow(std::move(window));
    if (!handle) {
        win16::trace("CreateWindow: the window table is full");
        return 0;
    }
    // Counted only once the table has taken the window; freeTree counts it down again, also when
    // creation is refused below.
    windowClass->windows++;
    Window* w = findWindow(handle);
    auto& siblings = siblingsOf(*w);
    // The front of the list is the top of the z order.
    siblings.insert(siblings.begin(), handle);

    // Zero refuses here, whereas WM_CREATE below refuses with -1. The second test catches a
    // procedure that destroyed its own window while answering.
    if (!SendMessage(handle, WM_NCCREATE, 0, 0) || !findWindow(handle)) {
        win16::trace("CreateWindow: WM_NCCREATE refused the window");
        DestroyWindow(handle);
        return 0;
    }
    if (SendMessage(handle, WM_CREATE, 0, 0) == -1 || !findWindow(handle)) {
        win16::trace("CreateWindow: WM_CREATE refused the window");
        DestroyWindow(handle);
        return 0;
    }
    // Looked up and measured only now, since the procedure may have moved or resized the window
    // during WM_CREATE.
    w = findWindow(handle);
    RECT client = clientRectInWindow(*w);
    SendMessage(handle, WM_SIZE, 0, MAKELONG(client.right - client.left, client.bottom - client.top));
    // WM_MOVE reports the client area's corner, not the window's: a window at (80, 60) with insets
    // of 4 and 23 reports (84, 83).
    if ((w = findWindow(handle)))
        SendMessage(handle, WM_MOVE, 0, MAKELONG(w->rect.left + client.left, w->rect.top + client.top));
    if ((style & WS_VISIBLE) && findWindow(handle)) ShowWindow(handle, SW_SHOW);
    // WM_SIZE, WM_MOVE or showing the window may have led to its destruction, and then the caller
    // gets 0.
    return findWindow(handle) ? handle : 0;
}

// Owned windows go before their owner. The window is hidden first, without
// WM_SHOWWINDOW, so that what it covered repaints and the activation passes on
// before any WM_DESTROY.
extern "C" BOOL DestroyWindow(HWND window) {
    Window* w = validWindow(window, "DestroyWindow");
    if (!w) return FALSE;
    if (w->destroying) return TRUE;
    // Collected before any is destroyed, because each DestroyWindow takes entries out of the
    // top-level list. Windows owned by these go in the nested calls.
    std::vector<HWND> owned;
    for (HWND top : topLevelWindows())
        if (Window* o = findWindow(top); o && o->owner == window) owned.push_back(top);
    for (HWND o : owned) DestroyWindow(o);

    // The owned windows' procedures may have destroyed this one already.
    w = findWindow(window);
    if (!w || w->destroying) return TRUE;
    // Both are read before WS_VISIBLE is cleared; afterwards the window counts as hidden and its
    // visible region would be empty.
    bool shown = isShown(*w);
    OwnedRegion uncovered = windowVisibleRegion(*w);
    w->style &= ~DWORD(WS_VISIBLE);
    if (shown) exposeScreenArea(uncovered);
    // Noted now, because `w` no longer points to a window after freeTree.
    bool topLevel = !w->isChild();
    releaseInputFrom(window, true);
    sendDestroyMessages(window);
    freeTree(window);
    // Comes after freeTree, when the window has left the top-level list and its size no longer
    // counts towards the screen's.
    if (topLevel) fitScreenToWindows();
    return TRUE;
}

extern "C" BOOL IsWindow(HWND window) { return findWindow(window) != nullptr; }

extern "C" BOOL IsWindowVisible(HWND window) {
    Window* w = findWindow(window);
    return w && isShown(*w);
}

// Looks at the window's own style only; a disabled parent makes no difference.
extern "C" BOOL IsWindowEnabled(HWND window) {
    Window* w = findWindow(window);
    return w && !(w->style & WS_DISABLED);
}

// The previous state: nonzero when the window was disabled.
extern "C" BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = validWindow(window, "EnableWindow");
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // Nothing changes when the window is already in the state asked for, so no WM_ENABLE is sent.
    // Enabling an enabled window compares true with true and answers FALSE.
    if ((enable != 0) == !wasDisabled) return wasDisabled;
    if (enable) {
        w->style &= ~DWORD(WS_DISABLED);
    } else {
        w->style |= WS_DISABLED;
        releaseInputFrom(window, false);
    }
    if (findWindow(window)) SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

// A child's parent; for a top-level window, its owner.
extern "C" HWND GetParent(HWND window) {
    Window* w = validWindow(window, "GetParent");
    if (!w) return 0;
    return w->isChild() ? w->parent : w->owner;
}

// Searches direct children only, topmost first, so of two with the same id the upper one is found.
// The id is compared as a WORD: -1 matches 0xFFFF.
extern "C" HWND GetDlgItem(HWND dialog, int16_t id) {
    Window* d = validWindow(dialog, "GetDlgItem");
    if (!d) return 0;
    for (HWND child : d->children)
        if (Window* c = findWindow(child); c && c->id == WORD(id)) return child;
    return 0;
}

// 0 is the answer for a top-level window or a bad handle, but also for a child whose id is 0.
extern "C" int16_t GetDlgCtrlID(HWND window) {
    Window* w = validWindow(window, "GetDlgCtrlID");
    return w && w->isChild() ? int16_t(w->id) : 0;
}

namespace {

template <class T>
T readExtra(const Window& w, int16_t index, const char* caller) {
    // The whole value must fit: with 4 extra bytes a WORD can be read at offset 2 but not at 3.
    // Negative indices that the callers do not handle themselves are refused here too.
    if (index < 0 || size_t(index) + sizeof(T) > w.extra.size()) {
        win16::trace(std::string(caller) + ": offset " + std::to_string(index) + " lies outside the window's " +
                     std::to_string(w.extra.size()) + " extra bytes");
        return 0;
    }
    T value = 0;
    // The low byte comes first: 0x34, 0x12 reads as 0x1234. Going byte by byte lets the offset be
    // odd.
    for (size_t i = 0; i < sizeof(T); ++i) value = T(value | T(w.extra[size_t(index) + i]) << (8 * i));
    return value;
}

}  // namespace

extern "C" WORD GetWindowWord(HWND window, int16_t index) {
    Window* w = validWindow(window, "GetWindowWord");
    if (!w) return 0;
    switch (index) {
    case GWW_ID: return w->id;
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return w->isChild() ? w->parent : w->owner;
    default: return readExtra<WORD>(*w, index, "GetWindowWord");
    }
}

extern "C" LONG GetWindowLong(HWND window, int16_t index) {
    Window* w = validWindow(window, "GetWindowLong");
    if (!w) return 0;
    if (index == GWL_STYLE) return LONG(w->style);
    return LONG(readExtra<DWORD>(*w, index, "GetWindowLong"));
}

namespace win16::testing {
// Counts what can be reached from the top-level list, not the occupied slots, so cursors are left
// out.
int liveWindows() { return int(allWindowsTopDown().size()); }
}  // namespace win16::testing
