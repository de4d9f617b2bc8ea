// Which back end is in use: the headless one, or the window while it is open.
// One clock runs through both, so GetTickCount never goes back when a window
// opens or closes.
#include <memory>

#include "display/headless_backend.h"
#include "display/window_backend.h"
#include "gdi/screen.h"
#include "win16/display.h"

namespace win16::display {
namespace {

struct Backends {
    HeadlessBackend headless;
    std::unique_ptr<Backend> window;
};

Backends& backends() {
    static Backends instance;
    return instance;
}

}  // namespace

ScreenImage currentScreen() {
    int width = win16::gdi::screenWidth(), height = win16::gdi::screenHeight();
    return ScreenImage{{win16::gdi::screenPixels(), size_t(width) * size_t(height) * 3}, width, height};
}

Backend& currentBackend() {
    Backends& b = backends();
    return b.window ? *b.window : static_cast<Backend&>(b.headless);
}

bool openWindow(const std::string& title, std::string* error) {
    Backends& b = backends();
    if (!b.window) b.window = openWindowBackend(title, currentScreen(), b.headless.now(), error);
    return b.window != nullptr;
}

void closeWindow() {
    Backends& b = backends();
    if (!b.window) return;
    b.headless.catchUp(b.window->now());
    b.window.reset();
}

bool windowOpen() { return backends().window != nullptr; }

}  // namespace win16::display
