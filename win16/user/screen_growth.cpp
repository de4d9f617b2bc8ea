// The screen's growth, see screen_growth.h.
#include "user/screen_growth.h"

#include <algorithm>
#include <optional>

#include "display/backend.h"
#include "gdi/screen.h"
#include "user/desktop.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

struct Size {
    int16_t width, height;
    bool operator==(const Size&) const = default;
};

// The size the screen had before it grew; none while it has not.
std::optional<Size>& ownSize() {
    static std::optional<Size> size;
    return size;
}

Size screenSize() { return Size{win16::gdi::screenWidth(), win16::gdi::screenHeight()}; }

Size sizeOf(const Window& w) {
    return Size{int16_t(w.rect.right - w.rect.left), int16_t(w.rect.bottom - w.rect.top)};
}

// A new size clears the screen; the desktop and every window paint again.
void resizeScreen(Size size) {
    win16::gdi::setScreenSize(size.width, size.height);
    ensureDesktop();
}

// Where a window of `extent` at `at` lies on a screen `room` long, when it is
// longer than the screen was: as near its place as the screen lets it.
int16_t ontoScreen(int16_t at, int16_t extent, int16_t room) {
    return int16_t(std::clamp<int>(at, 0, std::max(0, room - extent)));
}

}  // namespace

void holdWindowOnScreen(HWND handle) {
    if (!win16::display::currentBackend().scalesToFit()) return;
    Window* w = findWindow(handle);
    if (!w || w->isChild()) return;
    Size window = sizeOf(*w), screen = screenSize();
    if (window.width <= screen.width && window.height <= screen.height) return;
    if (!ownSize()) ownSize() = screen;
    resizeScreen(Size{std::max(window.width, screen.width), std::max(window.height, screen.height)});
    Size grown = screenSize();
    int16_t x = window.width > screen.width ? ontoScreen(w->rect.left, window.width, grown.width) : w->rect.left;
    int16_t y = window.height > screen.height ? ontoScreen(w->rect.top, window.height, grown.height) : w->rect.top;
    if (x != w->rect.left || y != w->rect.top)
        SetWindowPos(handle, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void fitScreenToWindows() {
    if (!ownSize()) return;
    Size needed = *ownSize();
    for (HWND top : topLevelWindows())
        if (Window* w = findWindow(top)) {
            Size size = sizeOf(*w);
            needed = Size{std::max(needed.width, size.width), std::max(needed.height, size.height)};
        }
    if (needed == *ownSize()) ownSize().reset();
    if (!(needed == screenSize())) resizeScreen(needed);
}

}  // namespace win16::user
