// Which back end is in use: the headless one, or the window while it is open.
// One clock runs through both, so GetTickCount never goes back when a window
// opens or closes. The window's plug-in is loaded from beside this library at
// the first open and stays loaded: SDL leaves handlers and threads behind that
// must not lose their code.
#include <memory>

#include "display/headless_backend.h"
#include "display/window_backend.h"
#include "gdi/screen.h"
#include "qm5/plugin_library.h"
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

// The plug-in's entry, or null with the reason.
OpenWindowBackend* windowPlugin(std::string& error) {
    static qm5::PluginLibrary plugin(qm5::fileHolding(reinterpret_cast<const void*>(&windowPlugin)), kWindowPluginFile);
    return plugin.function<OpenWindowBackend>(kWindowPluginEntry, error);
}

ScreenImage resizeScreen(int width, int height) {
    win16::gdi::setScreenSize(int16_t(width), int16_t(height));
    return currentScreen();
}

}  // namespace

ScreenImage currentScreen() {
    int width = win16::gdi::screenWidth(), height = win16::gdi::screenHeight();
    return ScreenImage{{win16::gdi::screenPixels(), size_t(width) * size_t(height) * 3},
                       width,
                       height,
                       win16::gdi::takeScreenChanges()};
}

Backend& currentBackend() {
    Backends& b = backends();
    return b.window ? *b.window : static_cast<Backend&>(b.headless);
}

bool openWindow(const std::string& title, std::string* error, WindowScreen screen) {
    Backends& b = backends();
    if (b.window) return true;
    win16::gdi::setScreenWatched(true);
    std::string why;
    ResizeScreen* fit = screen == WindowScreen::DesktopSize ? resizeScreen : nullptr;
    if (OpenWindowBackend* open = windowPlugin(why)) open(title, currentScreen(), fit, b.headless.now(), b.window, why);
    if (!b.window && error) *error = why;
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
