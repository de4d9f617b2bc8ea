// The SDL2 window back end. USER presents the screen when its queue has
// emptied, so a dialog's many paints cost one upload, and only the part that
// changed travels; between events the process sleeps in SDL_WaitEventTimeout.
#include "display/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace win16::display {
namespace {

// A wait with no deadline still wakes now and then, so a signal's flag is seen.
constexpr DWORD kLongestSleepMs = 250;

// The virtual key of a desktop key, 0 for keys the module has no use for.
WORD virtualKeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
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

// The screen sizes a host may ask for, which a desktop's size is kept within.
constexpr int kSmallestScreen = 64;
constexpr int kLargestScreen = 8192;

// The first display less its panels and docks; its size is 0 when SDL cannot tell.
SDL_Rect usableArea() {
    SDL_Rect area{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &area) == 0 && area.w > 0 && area.h > 0) return area;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) return SDL_Rect{0, 0, mode.w, mode.h};
    return SDL_Rect{0, 0, 0, 0};
}

class WindowBackend final : public Backend {
public:
    WindowBackend(SDL_Window* window, DWORD clockStart)
        : window_(window), clockStart_(clockStart), ticksAtOpen_(SDL_GetTicks64()) {}

    ~WindowBackend() override {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    bool interactive() const override { return true; }

    // Only what GDI drew on since the last present is converted and sent to
    // the display: a live video repaints its own rectangle 25 times a second,
    // not the whole screen, and an idle dialog sends nothing.
    void present(const ScreenImage& screen) override {
        fitTo(screen);
        SDL_Rect area{0, 0, width_, height_};
        if (!wholeScreen_) {
            const RECT& c = screen.changed;
            if (c.right <= c.left || c.bottom <= c.top) return;
            area = SDL_Rect{c.left, c.top, c.right - c.left, c.bottom - c.top};
        }
        // What could not be shown now is shown whole next time.
        wholeScreen_ = !upload(screen.pixels, area);
    }

    bool waitForInput(std::optional<DWORD> deadline, InputSink& sink) override {
        DWORD sleep = kLongestSleepMs;
        if (deadline) {
            int32_t left = int32_t(*deadline - now());
            sleep = left <= 0 ? 0 : std::min<DWORD>(DWORD(left), kLongestSleepMs);
        }
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, int(sleep))) return true;
        deliver(e, sink);
        while (SDL_PollEvent(&e)) deliver(e, sink);
        return true;
    }

    DWORD now() const override { return DWORD(clockStart_ + (SDL_GetTicks64() - ticksAtOpen_)); }

private:
    void fitTo(const ScreenImage& screen) {
        if (width_ == screen.width && height_ == screen.height) return;
        width_ = screen.width;
        height_ = screen.height;
        SDL_SetWindowSize(window_, width_, height_);
        wholeScreen_ = true;
    }

    // Converts `area` of `pixels` (the screen's layout) into the window; false
    // when the window has no surface of the screen's size to draw in.
    bool upload(std::span<const uint8_t> pixels, const SDL_Rect& area) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->w < width_ || surface->h < height_) return false;
        const size_t stride = size_t(width_) * 3;
        const uint8_t* from = pixels.data() + size_t(area.y) * stride + size_t(area.x) * 3;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        uint8_t* to = static_cast<uint8_t*>(surface->pixels) + size_t(area.y) * size_t(surface->pitch) +
                      size_t(area.x) * surface->format->BytesPerPixel;
        SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_BGR24, from, int(stride), surface->format->format, to,
                          surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurfaceRects(window_, &area, 1);
        return true;
    }

    void deliver(const SDL_Event& e, InputSink& sink) {
        switch (e.type) {
        case SDL_MOUSEMOTION: sink.pointerMoved(pointOf(e.motion.x, e.motion.y)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (UINT message = buttonMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN))
                sink.buttonChanged(pointOf(e.button.x, e.button.y), message);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (WORD key = virtualKeyOf(e.key.keysym.sym))
                sink.keyChanged(key, e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        case SDL_QUIT: sink.closeRequested(); break;
        case SDL_WINDOWEVENT:
            // What the window showed may be gone: the window's surface still
            // holds what was last presented, and the next present sends all.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                SDL_UpdateWindowSurface(window_);
                wholeScreen_ = true;
            }
            break;
        default: break;
        }
    }

    SDL_Window* window_;
    DWORD clockStart_;
    Uint64 ticksAtOpen_;
    int width_ = 0;
    int height_ = 0;
    bool wholeScreen_ = true;  // present all of it next time: first show, new size, exposed, failed
};

}  // namespace
}  // namespace win16::display

extern "C" void win16OpenWindowBackend(const std::string& title, const win16::display::ScreenImage& asSet,
                                       win16::display::ResizeScreen* fitDesktop, DWORD clockStart,
                                       std::unique_ptr<win16::display::Backend>& opened, std::string& error) {
    using namespace win16::display;
    opened.reset();
    auto fail = [&](std::string why) { error = std::move(why); };
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland))
        return fail("no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    // The screen is already a finished picture: a GL path to show it (a software
    // GL on servers without one) would cost more than the copy itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Signals are the host's: SDL's own handlers would turn SIGINT and SIGTERM
    // into a close request, which a dialog may rightly refuse, instead of the
    // host's cancel.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot open the display: ") + SDL_GetError());
    SDL_Rect usable = usableArea();
    win16::display::ScreenImage screen = asSet;
    if (fitDesktop && usable.w > 0 && usable.h > 0)
        screen = fitDesktop(std::clamp(usable.w, kSmallestScreen, kLargestScreen),
                            std::clamp(usable.h, kSmallestScreen, kLargestScreen));
    SDL_Window* window = SDL_CreateWindow(title.c_str(), usable.x, usable.y, screen.width, screen.height,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    if (!window) {
        std::string why = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }
    auto backend = std::make_unique<WindowBackend>(window, clockStart);
    if (!SDL_GetWindowSurface(window)) return fail(std::string("cannot draw in the window: ") + SDL_GetError());
    backend->present(screen);
    opened = std::move(backend);
}

