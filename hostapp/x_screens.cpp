#include "x_screens.h"

#include <dlfcn.h>

#include <cstdlib>

namespace qm5host {
namespace {

// Xlib's own calls, declared for dlsym: a display is a handle we only pass back.
struct Display;
using OpenDisplay = Display* (*)(const char*);
using CloseDisplay = int (*)(Display*);
using ScreenCount = int (*)(Display*);
using ScreenSide = int (*)(Display*, int);

// The display part of DISPLAY, without a screen number of its own (":0.1" is ":0").
std::string displayOf(const std::string& name) {
    const size_t colon = name.rfind(':');
    const size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

std::vector<XScreen> xScreens(std::string* why) {
    const char* named = std::getenv("DISPLAY");
    if (!named || !*named) return *why = "no DISPLAY", std::vector<XScreen>{};
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library) return *why = std::string("no X library: ") + dlerror(), std::vector<XScreen>{};
    auto open = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(library, "XCloseDisplay"));
    auto count = reinterpret_cast<ScreenCount>(dlsym(library, "XScreenCount"));
    auto width = reinterpret_cast<ScreenSide>(dlsym(library, "XDisplayWidth"));
    auto height = reinterpret_cast<ScreenSide>(dlsym(library, "XDisplayHeight"));
    std::vector<XScreen> screens;
    Display* display = open && close && count && width && height ? open(named) : nullptr;
    if (!display) {
        *why = std::string("the display ") + named + " does not answer";
    } else {
        const std::string prefix = displayOf(named);
        for (int screen = 0; screen < count(display); ++screen)
            screens.push_back({prefix + "." + std::to_string(screen), width(display, screen), height(display, screen)});
        close(display);
    }
    // Not unloaded: libX11 and the libraries it pulls in are not made to be unloaded.
    return screens;
}

}  // namespace qm5host
