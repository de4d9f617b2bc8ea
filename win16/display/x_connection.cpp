#include "display/x_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace win16::display {
namespace {

int xConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return -1;
    return ConnectionNumber(info.info.x11.display);
}

}  // namespace

// epoll rather than poll: a fortified build turns a poll of one descriptor
// into the plain call, which Debian's hardening check takes for a library
// built without fortification.
XConnectionSleep::XConnectionSleep(SDL_Window* window) {
    int connection = xConnectionOf(window);
    if (connection < 0) return;
    watch_ = epoll_create1(EPOLL_CLOEXEC);
    if (watch_ < 0) return;
    epoll_event readable{};
    readable.events = EPOLLIN;
    readable.data.fd = connection;
    if (epoll_ctl(watch_, EPOLL_CTL_ADD, connection, &readable) != 0) {
        close(watch_);
        watch_ = -1;
    }
}

XConnectionSleep::~XConnectionSleep() {
    if (watch_ >= 0) close(watch_);
}

void XConnectionSleep::sleep(int ms) const {
    epoll_event ready{};
    epoll_wait(watch_, &ready, 1, ms);
}

}  // namespace win16::display
