// The desktop, see desktop.h.
#include "user/desktop.h"

#include "gdi/screen.h"
#include "user/painting.h"
#include "user/visible_regions.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

struct Painted {
    int16_t width = 0;
    int16_t height = 0;  // 0: never painted
    uint32_t watchedAgain = 0;  // win16::gdi::timesWatchedAgain() when painted
};

Painted& painted() {
    static Painted instance;
    return instance;
}

}  // namespace

void repaintDesktop(const OwnedRegion& area) {
    OwnedRegion bare = OwnedRegion::copyOf(area.get());
    bare.intersect(screenRegion());
    for (HWND handle : topLevelWindows()) {
        Window* w = findWindow(handle);
        if (w && w->visibleStyle()) bare.subtract(screenRectOf(*w));
    }
    if (bare.empty()) return;
    HDC dc = win16::gdi::createScreenDC(POINT{0, 0}, bare.get());
    if (!dc) return;
    HBRUSH brush = CreateSolidBrush(kDesktopColor);
    RECT all = bare.box();
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DeleteDC(dc);
}

void ensureDesktop() {
    Painted& p = painted();
    int16_t width = win16::gdi::screenWidth(), height = win16::gdi::screenHeight();
    // A screen that nobody watched was not drawn on: once it is watched, all of
    // it is painted anew, as after a resize.
    const uint32_t watchedAgain = win16::gdi::timesWatchedAgain();
    if (p.width == width && p.height == height && p.watchedAgain == watchedAgain) return;
    p.width = width;
    p.height = height;
    p.watchedAgain = watchedAgain;
    exposeScreenArea(screenRegion());
}

}  // namespace win16::user
