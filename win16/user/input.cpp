// Automated input: a mouse click at a screen point and a key press, queued as
// the keyboard and mouse drivers of the original queued them.
//
// A click goes to the deepest window under the point that is shown and
// enabled: a disabled child lets the click through to its parent (so a click on
// a dialog's disabled decorations reaches the dialog), and a click on a
// disabled top-level window is dropped. While a window has the capture it gets
// every click, wherever it falls.
#include "kernel/trace.h"
#include "user/desktop_input.h"
#include "user/focus.h"
#include "user/message_queue.h"
#include "user/window_table.h"
#include "win16/automation.h"

namespace win16::user {
namespace {

bool takesClickAt(const Window& w, POINT screen) {
    RECT r = screenRectOf(w);
    return w.visibleStyle() && !(w.style & WS_DISABLED) && PtInRect(&r, screen);
}

HWND windowAt(POINT screen) {
    HWND found = 0;
    for (HWND top : topLevelWindows()) {
        Window* w = findWindow(top);
        RECT r = w ? screenRectOf(*w) : RECT{};
        if (!w || !w->visibleStyle() || !PtInRect(&r, screen)) continue;
        if (w->style & WS_DISABLED) return 0;
        found = top;
        break;
    }
    for (Window* w = findWindow(found); w;) {
        RECT client = clientScreenRectOf(*w);
        if (!PtInRect(&client, screen)) break;
        Window* deeper = nullptr;
        for (HWND child : w->children) {
            Window* c = findWindow(child);
            if (c && takesClickAt(*c, screen)) {
                deeper = c;
                break;
            }
        }
        if (!deeper) break;
        found = deeper->handle;
        w = deeper;
    }
    return found;
}

// The message a button's press is released with.
UINT releaseOf(UINT down) {
    switch (down) {
    case WM_RBUTTONDOWN: return WM_RBUTTONUP;
    case WM_MBUTTONDOWN: return WM_MBUTTONUP;
    default: return WM_LBUTTONUP;
    }
}

WPARAM keyStateOf(UINT down) {
    switch (down) {
    case WM_RBUTTONDOWN: return MK_RBUTTON;
    case WM_MBUTTONDOWN: return MK_MBUTTON;
    default: return MK_LBUTTON;
    }
}

bool printable(WORD key) {
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == VK_SPACE;
}

HWND pointerTarget(POINT screen) {
    setInputPoint(screen);
    HWND target = captureWindow();
    return target ? target : windowAt(screen);
}

void deliverButton(POINT screen, UINT message) {
    HWND target = pointerTarget(screen);
    if (!target) return;
    POINT client = screen;
    ScreenToClient(target, &client);
    WPARAM state = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN
                       ? keyStateOf(message)
                       : 0;
    PostMessage(target, message, state, MAKELONG(client.x, client.y));
}

void deliverMouseMove(POINT screen) {
    HWND target = pointerTarget(screen);
    if (!target) return;
    POINT client = screen;
    ScreenToClient(target, &client);
    PostMessage(target, WM_MOUSEMOVE, 0, MAKELONG(client.x, client.y));
}

void deliverCloseRequest() {
    HWND target = GetActiveWindow();
    if (!target) {
        auto tops = topLevelWindows();
        if (!tops.empty()) target = tops.front();
    }
    if (target) PostMessage(target, WM_CLOSE, 0, 0);
}

HWND keyTarget() {
    HWND target = GetFocus();
    return target ? target : GetActiveWindow();
}

// A key of the desktop's keyboard, its character left to TranslateMessage. The
// key message's lParam: a repeat count of 1, bit 30 set when the key was down
// before, bit 31 when it goes up.
void deliverKey(WORD virtualKey, bool down, bool repeat) {
    HWND target = keyTarget();
    if (!target) return;
    DWORD state = 1;
    if (!down) state |= DWORD(3) << 30;
    else if (repeat) state |= DWORD(1) << 30;
    PostMessage(target, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, LPARAM(state));
}

class DesktopInput final : public win16::display::InputSink {
public:
    void pointerMoved(POINT screen) override { deliverMouseMove(screen); }
    void buttonChanged(POINT screen, UINT message) override { deliverButton(screen, message); }
    void keyChanged(WORD virtualKey, bool down, bool repeat) override { deliverKey(virtualKey, down, repeat); }
    void closeRequested() override { deliverCloseRequest(); }
};

}  // namespace

win16::display::InputSink& desktopInput() {
    static DesktopInput sink;
    return sink;
}

}  // namespace win16::user

namespace win16::automation {

using namespace win16::user;

void clickAt(int16_t screenX, int16_t screenY, UINT buttonDownMessage) {
    POINT screen{screenX, screenY};
    if (buttonDownMessage != WM_LBUTTONDOWN && buttonDownMessage != WM_RBUTTONDOWN &&
        buttonDownMessage != WM_MBUTTONDOWN) {
        win16::trace("clickAt: not a button-down message; the click is dropped");
        return;
    }
    HWND target = pointerTarget(screen);
    if (!target) {
        win16::trace("clickAt: no enabled window under the point; the click is dropped");
        return;
    }
    POINT client = screen;
    ScreenToClient(target, &client);
    LPARAM where = MAKELONG(client.x, client.y);
    PostMessage(target, buttonDownMessage, keyStateOf(buttonDownMessage), where);
    PostMessage(target, releaseOf(buttonDownMessage), 0, where);
}

void pressKey(WORD virtualKey) {
    HWND target = keyTarget();
    if (!target) {
        win16::trace("pressKey: no window has the focus; the key is dropped");
        return;
    }
    LPARAM down = 1 | kKeyAlreadyTranslated;
    LPARAM up = LPARAM(1 | (DWORD(3) << 30));
    PostMessage(target, WM_KEYDOWN, virtualKey, down);
    if (printable(virtualKey) || virtualKey == VK_RETURN || virtualKey == VK_ESCAPE) {
        WPARAM character = virtualKey >= 'A' && virtualKey <= 'Z' ? WPARAM(virtualKey - 'A' + 'a') : virtualKey;
        PostMessage(target, WM_CHAR, character, 1);
    }
    PostMessage(target, WM_KEYUP, virtualKey, up);
}

}  // namespace win16::automation
