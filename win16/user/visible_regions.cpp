// Visible regions, see visible_regions.h.
#include "user/visible_regions.h"

#include "gdi/screen.h"

namespace win16::user {
namespace {

// Subtracts the visible windows above `handle` in its sibling list.
void subtractSiblingsAbove(OwnedRegion& region, const std::vector<HWND>& siblings, HWND handle) {
    for (HWND sibling : siblings) {
        if (sibling == handle) return;
        Window* s = findWindow(sibling);
        if (s && s->visibleStyle()) region.subtract(screenRectOf(*s));
    }
}

}  // namespace

OwnedRegion screenRegion() {
    return OwnedRegion(RECT{0, 0, win16::gdi::screenWidth(), win16::gdi::screenHeight()});
}

OwnedRegion windowVisibleRegion(const Window& window) {
    if (!isShown(window)) return OwnedRegion();
    OwnedRegion region(screenRectOf(window));
    region.intersect(screenRegion());
    const Window* w = &window;
    for (;;) {
        subtractSiblingsAbove(region, siblingsOf(*w), w->handle);
        Window* parent = findWindow(w->parent);
        if (!parent) break;
        region.intersect(clientScreenRectOf(*parent));
        w = parent;
    }
    return region;
}

// As on the original, a window draws over its children unless it asks for
// WS_CLIPCHILDREN; children then repaint on top, since a parent is painted
// before its children.
OwnedRegion clientVisibleRegion(const Window& window) {
    OwnedRegion region = windowVisibleRegion(window);
    region.intersect(clientScreenRectOf(window));
    if (!(window.style & WS_CLIPCHILDREN)) return region;
    for (HWND child : window.children) {
        Window* c = findWindow(child);
        if (c && c->visibleStyle()) region.subtract(screenRectOf(*c));
    }
    return region;
}

OwnedRegion frameVisibleRegion(const Window& window) {
    OwnedRegion region = windowVisibleRegion(window);
    region.subtract(clientScreenRectOf(window));
    return region;
}

}  // namespace win16::user
