// Painting: update regions, WM_PAINT and the DCs of windows.
//
// A window's update region is kept in client coordinates and only while the
// window is shown: a hidden window has nothing on the screen to repair, and
// showing it exposes all of it anyway. Frames are not part of the update
// region: a pending frame is a flag, drawn by WM_NCPAINT before any WM_PAINT.
#include "user/painting.h"

#include <vector>

#include "gdi/screen.h"
#include "kernel/trace.h"
#include "user/desktop.h"
#include "user/nonclient.h"
#include "user/visible_regions.h"

namespace win16::user {
namespace {

struct HandedOutDC {
    HDC dc;
    HWND window;
};

std::vector<HandedOutDC>& handedOut() {
    static std::vector<HandedOutDC> instance;
    return instance;
}

bool hasFrame(const Window& w) {
    FrameInsets insets = frameInsetsOf(w.style);
    return insets.left || insets.top || insets.right || insets.bottom;
}

// Adds `clientArea` (client coordinates) to the update region.
void addToUpdate(Window& w, const OwnedRegion& clientArea, bool erase) {
    if (clientArea.empty()) return;
    if (!w.update) w.update = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(w.update, w.update, clientArea.get(), RGN_OR);
    if (erase) w.erasePending = true;
}

void clearUpdate(Window& w) {
    if (w.update) DeleteObject(w.update);
    w.update = 0;
    w.erasePending = false;
}

RECT clientRectOf(const Window& w) {
    RECT client = clientRectInWindow(w);
    return RECT{0, 0, int16_t(client.right - client.left), int16_t(client.bottom - client.top)};
}

void sendFramePaint(HWND handle) {
    Window* w = findWindow(handle);
    if (!w || !w->framePending) return;
    w->framePending = false;
    if (isShown(*w) && hasFrame(*w)) SendMessage(handle, WM_NCPAINT, 1, 0);
}

HDC handOut(HWND window, POINT origin, const OwnedRegion& visible) {
    HDC dc = win16::gdi::createScreenDC(origin, visible.get());
    if (dc) handedOut().push_back({dc, window});
    return dc;
}

bool takeBack(HWND window, HDC dc) {
    auto& list = handedOut();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->dc != dc || it->window != window) continue;
        list.erase(it);
        DeleteDC(dc);
        return true;
    }
    return false;
}

// A parent without WS_CLIPCHILDREN paints over its children, so what it must
// repaint its children must repaint too (`area` in the window's client coordinates).
void invalidateWithChildren(Window& w, const OwnedRegion& area, bool erase) {
    addToUpdate(w, area, erase);
    if (w.style & WS_CLIPCHILDREN) return;
    RECT parentClient = clientScreenRectOf(w);
    std::vector<HWND> children = w.children;
    for (HWND handle : children) {
        Window* child = findWindow(handle);
        if (!child || !isShown(*child)) continue;
        RECT childClient = clientScreenRectOf(*child);
        OwnedRegion childArea = OwnedRegion::copyOf(area.get());
        childArea.offset(int16_t(parentClient.left - childClient.left), int16_t(parentClient.top - childClient.top));
        childArea.intersect(clientRectOf(*child));
        if (!childArea.empty()) invalidateWithChildren(*child, childArea, erase);
    }
}

POINT clientOrigin(const Window& w) {
    RECT client = clientScreenRectOf(w);
    return POINT{client.left, client.top};
}

}  // namespace

void exposeScreenArea(const OwnedRegion& area) {
    for (HWND handle : allWindowsTopDown()) {
        Window* w = findWindow(handle);
        if (!w || !isShown(*w)) continue;
        OwnedRegion frame = frameVisibleRegion(*w);
        frame.intersect(area);
        if (!frame.empty()) w->framePending = true;
        OwnedRegion client = clientVisibleRegion(*w);
        client.intersect(area);
        RECT origin = clientScreenRectOf(*w);
        client.offset(int16_t(-origin.left), int16_t(-origin.top));
        addToUpdate(*w, client, true);
    }
    repaintDesktop(area);
}

void paintPendingFrames() {
    for (HWND handle : allWindowsTopDown()) sendFramePaint(handle);
}

// A parent paints before its children, so that what it draws under them is
// covered again by theirs.
HWND windowNeedingPaint(HWND filter) {
    for (HWND handle : allWindowsTopDown()) {
        Window* w = findWindow(handle);
        if (!w || !w->update || !isShown(*w)) continue;
        HWND outermost = handle;
        for (Window* a = findWindow(w->parent); a; a = findWindow(a->parent))
            if (a->update) outermost = a->handle;
        if (filter == 0 || filter == outermost) return outermost;
    }
    return 0;
}

void forgetPaintState(Window& window) {
    clearUpdate(window);
    auto& list = handedOut();
    for (auto it = list.begin(); it != list.end();) {
        if (it->window == window.handle) {
            DeleteDC(it->dc);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace win16::user

using namespace win16::user;

// GetDC of no window is a DC on the whole screen, over every window.
extern "C" HDC GetDC(HWND window) {
    ensureDesktop();
    if (window == 0) return handOut(0, POINT{0, 0}, screenRegion());
    Window* w = validWindow(window, "GetDC");
    if (!w) return 0;
    return handOut(window, clientOrigin(*w), clientVisibleRegion(*w));
}

extern "C" int16_t ReleaseDC(HWND window, HDC dc) {
    if (takeBack(window, dc)) return 1;
    win16::trace("ReleaseDC: the DC was not handed out for this window");
    return 0;
}

extern "C" HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!validWindow(window, "BeginPaint") || !paint) return 0;
    sendFramePaint(window);
    Window* w = findWindow(window);
    if (!w) return 0;
    OwnedRegion area;
    RECT bounds{0, 0, 0, 0};
    if (w->update) {
        OwnedRegion update = OwnedRegion::copyOf(w->update);
        update.intersect(clientRectOf(*w));
        bounds = update.box();
        POINT origin = clientOrigin(*w);
        update.offset(origin.x, origin.y);
        area = clientVisibleRegion(*w);
        area.intersect(update);
    }
    bool erase = w->erasePending;
    POINT origin = clientOrigin(*w);
    clearUpdate(*w);
    HDC dc = handOut(window, origin, area);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = bounds;
    paint->fErase = erase;
    if (erase && dc && SendMessage(window, WM_ERASEBKGND, dc, 0)) paint->fErase = FALSE;
    return dc;
}

extern "C" void EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) takeBack(window, paint->hdc);
}

// A window that is not shown has nothing to repaint, so its invalidation is
// dropped. No window (0) invalidates the desktop and every window.
extern "C" void InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (window == 0) {
        exposeScreenArea(screenRegion());
        return;
    }
    Window* w = validWindow(window, "InvalidateRect");
    if (!w || !isShown(*w)) return;
    OwnedRegion area(clientRectOf(*w));
    if (rect) area.intersect(*rect);
    invalidateWithChildren(*w, area, erase != 0);
}

extern "C" void ValidateRect(HWND window, const RECT* rect) {
    Window* w = validWindow(window, "ValidateRect");
    if (!w || !w->update) return;
    if (!rect) {
        clearUpdate(*w);
        return;
    }
    CombineRgn(w->update, w->update, OwnedRegion(*rect).get(), RGN_DIFF);
    if (OwnedRegion::copyOf(w->update).empty()) clearUpdate(*w);
}

// Paints the window now if it needs it, then its children.
extern "C" void UpdateWindow(HWND window) {
    if (!validWindow(window, "UpdateWindow")) return;
    sendFramePaint(window);
    Window* w = findWindow(window);
    if (w && w->update && isShown(*w)) SendMessage(window, WM_PAINT, 0, 0);
    w = findWindow(window);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        if (findWindow(child)) UpdateWindow(child);
}
