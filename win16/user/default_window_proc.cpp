// DefWindowProc: what a window does with a message its procedure leaves alone.

#include "gdi/screen.h"
#include "user/nonclient.h"
#include "user/visible_regions.h"
#include "user/window_classes.h"
#include "user/window_table.h"
#include "user/window_text.h"

namespace win16::user {
namespace {

// Draws with the window's top left screen corner as the DC's origin, so drawFrame works from 0, 0
// with just a width and a height. The visible region clips the drawing, which keeps the frame off
// whatever covers it.
void paintFrame(HWND window) {
    Window* w = findWindow(window);
    if (!w) return;
    RECT screen = screenRectOf(*w);
    OwnedRegion visible = frameVisibleRegion(*w);
    if (visible.empty()) return;
    HDC dc = win16::gdi::createScreenDC(POINT{screen.left, screen.top}, visible.get());
    if (!dc) return;
    drawFrame(dc, w->style, int16_t(screen.right - screen.left), int16_t(screen.bottom - screen.top),
              w->text.c_str());
    DeleteDC(dc);
}

LRESULT eraseBackground(HWND window, HDC dc) {
    Window* w = findWindow(window);
    // A class without a background brush paints nothing, and the answer 0 reports the background
    // as not erased.
    if (!w || !w->windowClass->background) return 0;
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, w->windowClass->background);
    return 1;
}

}  // namespace
}  // namespace win16::user

using namespace win16::user;

extern "C" LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = validWindow(window, "DefWindowProc");
    if (!w) return 0;
    switch (message) {
    // Answering 0 here would make CreateWindow give up the window.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The empty pair validates the update region; without it WM_PAINT would keep coming back.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return eraseBackground(window, HDC(wParam));
    case WM_NCPAINT:
        paintFrame(window);
        return 0;
    case WM_SETTEXT:
        w->text = readFarText(lParam);
        // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: a
        // window with only a border has no title to redraw.
        if ((w->style & WS_CAPTION) == WS_CAPTION) paintFrame(window);
        return TRUE;
    case WM_GETTEXT: return writeFarText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_ACTIVATE:
        // The focus goes to the window being activated, unless it already lies
        // inside it (a dialog that put it on a control).
        if (wParam != 0 && !isWithin(GetFocus(), window)) SetFocus(window);
        return 0;
    case WM_GETFONT: return 0;
    default: return 0;
    }
}
