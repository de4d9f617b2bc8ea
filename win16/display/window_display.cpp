// The SDL2 window back end. The screen is presented only when the queue has
// emptied, so a dialog's many paints cost one upload; between events the
// process sleeps in SDL_WaitEventTimeout.
#include "display/window_display.h"

#include <SDL.h>

#include <cstdlib>

#include "gdi/screen.h"
#include "user/pointer_input.h"
#include "win16/display.h"
#include "win16/testing.h"

namespace win16::display {
namespace {

// A wait with no timer still wakes now and then, so a signal's flag is seen.
constexpr DWORD kLongestSleepMs = 250;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    Uint64 start = 0;
};

Window& current() {
    static Window w;
    return w;
}

bool makeTexture(Window& w) {
    if (w.texture) SDL_DestroyTexture(w.texture);
    w.width = win16::gdi::screenWidth();
    w.height = win16::gdi::screenHeight();
    SDL_SetWindowSize(w.window, w.width, w.height);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, w.width, w.height);
    return w.texture != nullptr;
}

void present() {
    Window& w = current();
    if (w.width != win16::gdi::screenWidth() || w.height != win16::gdi::screenHeight())
        if (!makeTexture(w)) return;
    SDL_UpdateTexture(w.texture, nullptr, win16::gdi::screenPixels(), w.width * 3);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    SDL_RenderPresent(w.renderer);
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
        if (WORD key = virtualKeyOf(e.key.keysym.sym)) win16::testing::pressKey(key);
        break;
    case SDL_QUIT: win16::user::deliverCloseRequest(); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present();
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot open the display: ") + SDL_GetError());
    Window& w = current();
    w.window = SDL_CreateWindow("QM5 Capture", 0, 0, win16::gdi::screenWidth(), win16::gdi::screenHeight(),
                                SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    if (!w.window) return fail(std::string("cannot open a window: ") + SDL_GetError());
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer) return fail(std::string("cannot draw in the window: ") + SDL_GetError());
    if (!makeTexture(w)) return fail(std::string("cannot make the screen's texture: ") + SDL_GetError());
    w.start = SDL_GetTicks64();
    present();
    return true;
}

void closeWindow() {
    Window& w = current();
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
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
