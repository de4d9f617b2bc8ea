// The SDL2 window back end. The screen is presented only when the queue has
// emptied, so a dialog's many paints cost one upload, and only the part that
// changed; between events the process sleeps in SDL_WaitEventTimeout.
#include "display/window_display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdi/screen.h"
#include "user/pointer_input.h"
#include "win16/display.h"
#include "win16/automation.h"

namespace win16::display {
namespace {

// A wait with no timer still wakes now and then, so a signal's flag is seen.
constexpr DWORD kLongestSleepMs = 250;

struct Window {
    SDL_Window* window = nullptr;
    std::vector<uint8_t> shown;  // the screen as last presented, to find what changed
    int width = 0;
    int height = 0;
    bool wholeScreen = true;  // present all of it next time: first show, expose, new size
    Uint64 start = 0;
};

Window& current() {
    static Window w;
    return w;
}

void fitToScreen(Window& w) {
    int width = win16::gdi::screenWidth();
    int height = win16::gdi::screenHeight();
    if (w.width == width && w.height == height) return;
    w.width = width;
    w.height = height;
    SDL_SetWindowSize(w.window, width, height);
    w.shown.assign(size_t(width) * size_t(height) * 3, 0);
    w.wholeScreen = true;
}

// The smallest rectangle holding every pixel that differs from what was last
// shown; false when nothing does.
bool changedArea(const Window& w, const uint8_t* pixels, SDL_Rect& area) {
    const size_t stride = size_t(w.width) * 3;
    int top = -1, bottom = -1, left = w.width, right = -1;
    for (int y = 0; y < w.height; ++y) {
        const uint8_t* now = pixels + size_t(y) * stride;
        const uint8_t* then = w.shown.data() + size_t(y) * stride;
        if (std::memcmp(now, then, stride) == 0) continue;
        size_t first = 0;
        while (now[first] == then[first]) ++first;
        size_t last = stride - 1;
        while (now[last] == then[last]) --last;
        left = std::min(left, int(first / 3));
        right = std::max(right, int(last / 3));
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return false;
    area = SDL_Rect{left, top, right - left + 1, bottom - top + 1};
    return true;
}

// Only what changed is converted and sent to the display: a live video
// repaints its own rectangle 25 times a second, not the whole screen.
void present() {
    Window& w = current();
    if (!w.window) return;
    fitToScreen(w);
    const uint8_t* pixels = win16::gdi::screenPixels();
    SDL_Rect area{0, 0, w.width, w.height};
    if (!w.wholeScreen && !changedArea(w, pixels, area)) return;
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface || surface->w < w.width || surface->h < w.height) return;
    const size_t stride = size_t(w.width) * 3;
    const uint8_t* from = pixels + size_t(area.y) * stride + size_t(area.x) * 3;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    uint8_t* to = static_cast<uint8_t*>(surface->pixels) + size_t(area.y) * size_t(surface->pitch) +
                  size_t(area.x) * surface->format->BytesPerPixel;
    SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_RGB24, from, int(stride), surface->format->format, to,
                      surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    for (int y = area.y; y < area.y + area.h; ++y)
        std::memcpy(w.shown.data() + size_t(y) * stride + size_t(area.x) * 3,
                    pixels + size_t(y) * stride + size_t(area.x) * 3, size_t(area.w) * 3);
    SDL_UpdateWindowSurfaceRects(w.window, &area, 1);
    w.wholeScreen = false;
}

// The virtual key of a desktop key, 0 for keys the module has no use for.
WORD virtualKeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    default: break;
    }
    if (key >= SDLK_a && key <= SDLK_z) return WORD('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return WORD('0' + (key - SDLK_0));
    return 0;
}

UINT buttonMessage(Uint8 button, bool down) {
    switch (button) {
    case SDL_BUTTON_LEFT: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
    }
}

POINT pointOf(int x, int y) { return POINT{int16_t(x), int16_t(y)}; }

void deliver(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION: win16::user::deliverMouseMove(pointOf(e.motion.x, e.motion.y)); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (UINT message = buttonMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN))
            win16::user::deliverButton(pointOf(e.button.x, e.button.y), message);
        break;
    case SDL_KEYDOWN:
        if (WORD key = virtualKeyOf(e.key.keysym.sym)) win16::automation::pressKey(key);
        break;
    case SDL_QUIT: win16::user::deliverCloseRequest(); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            current().wholeScreen = true;
            present();
        }
        break;
    default: break;
    }
}

}  // namespace

bool openWindow(std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        closeWindow();
        return false;
    };
    if (windowOpen()) return true;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland))
        return fail("no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    // The screen is already a finished picture: a GL path to show it (a software
    // GL on servers without one) would cost more than the copy itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot open the display: ") + SDL_GetError());
    Window& w = current();
    w.window = SDL_CreateWindow("QM5 Capture", 0, 0, win16::gdi::screenWidth(), win16::gdi::screenHeight(),
                                SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    if (!w.window) return fail(std::string("cannot open a window: ") + SDL_GetError());
    if (!SDL_GetWindowSurface(w.window)) return fail(std::string("cannot draw in the window: ") + SDL_GetError());
    w.start = SDL_GetTicks64();
    present();
    return true;
}

void closeWindow() {
    Window& w = current();
    if (w.window) SDL_DestroyWindow(w.window);
    bool wasOpen = w.window != nullptr;
    w = Window{};
    if (wasOpen || SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool windowOpen() { return current().window != nullptr; }

DWORD realNow() { return DWORD(SDL_GetTicks64() - current().start); }

void waitForEvents(std::optional<DWORD> due) {
    present();
    DWORD sleep = kLongestSleepMs;
    if (due) {
        int32_t left = int32_t(*due - realNow());
        sleep = left <= 0 ? 0 : std::min<DWORD>(DWORD(left), kLongestSleepMs);
    }
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, int(sleep))) return;
    deliver(e);
    while (SDL_PollEvent(&e)) deliver(e);
}

}  // namespace win16::display
