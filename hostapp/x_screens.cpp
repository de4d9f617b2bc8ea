#include "x_screens.h"

#include <cstdlib>

#include "qm5/plugin_library.h"

namespace qm5host {
namespace {

// Xlib's own calls, declared for the lookup: a display is a handle we only pass back.
struct Display;
using OpenDisplay = Display*(const char*);
using CloseDisplay = int(Display*);
using ScreenCount = int(Display*);
using ScreenSide = int(Display*, int);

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
    // Not unloaded: libX11 and the libraries it pulls in are not made to be unloaded.
    static qm5::PluginLibrary x11("libX11.so.6");
    auto* open = x11.function<OpenDisplay>("XOpenDisplay", *why);
    auto* close = x11.function<CloseDisplay>("XCloseDisplay", *why);
    auto* count = x11.function<ScreenCount>("XScreenCount", *why);
    auto* width = x11.function<ScreenSide>("XDisplayWidth", *why);
    auto* height = x11.function<ScreenSide>("XDisplayHeight", *why);
    std::vector<XScreen> screens;
    if (!open || !close || !count || !width || !height) return screens;
    Display* display = open(named);
    if (!display) {
        *why = std::string("the display ") + named + " does not answer";
    } else {
        const std::string prefix = displayOf(named);
        for (int screen = 0; screen < count(display); ++screen)
            screens.push_back({prefix + "." + std::to_string(screen), width(display, screen), height(display, screen)});
        close(display);
    }
    return screens;
}

}  // namespace qm5host
