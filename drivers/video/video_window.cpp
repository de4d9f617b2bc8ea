/*
 * Makes video windows and passes their timer, paint and destroy messages to the owner given at
 * creation. The window procedure is one plain function for every window, so it finds the owner by
 * looking the handle up in a shared map. The map holds bare pointers, so an owner must outlive its
 * windows.
 */
#include "video/video_window.h"

#include <map>

namespace drivers::video {
namespace {

constexpr const char* kClassName = "QM5VideoWindow";

// Every live video window and its owner. A window is entered once CreateWindow
// has returned, so the messages of its creation go to DefWindowProc.
std::map<HWND, VideoWindowOwner*>& owners() {
    static std::map<HWND, VideoWindowOwner*> instance;
    return instance;
}

VideoWindowOwner* ownerOf(HWND window) {
    auto it = owners().find(window);
    return it == owners().end() ? nullptr : it->second;
}

LRESULT videoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    VideoWindowOwner* owner = ownerOf(window);
    switch (message) {
    case WM_TIMER:
        if (owner) owner->timerFired(window);
        return 0;
    case WM_PAINT:
        if (owner) {
            owner->paint(window);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // The frame covers the whole client area.
        if (owner) return 1;
        break;
    case WM_DESTROY:
        if (owner) owner->windowDestroyed(window);
        // The owner is told first and not touched afterwards. With the entry gone, later messages
        // for this handle find no owner, even if the handle is reused.
        owners().erase(window);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

bool classRegistered() {
    // The initializer runs once, so a failed registration is remembered and every later
    // createVideoWindow returns 0 without another try.
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = MakeProcInstance(videoWindowProc, 0);
        wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = kClassName;
        return RegisterClass(&wc) != FALSE;
    }();
    return registered;
}

}  // namespace

HWND createVideoWindow(VideoWindowOwner& owner, LPCSTR title, DWORD style, int16_t x, int16_t y, int16_t width,
                       int16_t height, HWND parent) {
    if (!classRegistered()) return 0;
    HWND window = CreateWindow(kClassName, title, style, x, y, width, height, parent, 0, 0, nullptr);
    if (window) owners()[window] = &owner;
    return window;
}

}  // namespace drivers::video
