// A sleep on the X connection SDL shows a window on, kept apart from the
// platform's headers: Xlib's macros (None, Bool, Status) must not meet them.
#pragma once

struct SDL_Window;

namespace win16::display {

// Invariant: watches the connection's socket for input, or nothing at all
// where the window is not shown through X11 (Wayland, or SDL cannot tell).
class XConnectionSleep {
public:
    explicit XConnectionSleep(SDL_Window* window);
    ~XConnectionSleep();
    XConnectionSleep(const XConnectionSleep&) = delete;
    XConnectionSleep& operator=(const XConnectionSleep&) = delete;

    bool watching() const { return watch_ >= 0; }
    // Returns when the server has sent something, a signal came, or after `ms`.
    void sleep(int ms) const;

private:
    int watch_ = -1;  // an epoll instance holding the socket
};

}  // namespace win16::display
