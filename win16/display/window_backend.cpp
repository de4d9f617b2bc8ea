// The SDL2 window back end. USER presents the screen when its queue has
// emptied, so a dialog's many paints cost one upload, and only the part that
// changed travels; between events the process sleeps on the display's socket.
// A screen larger than the desktop's usable area is shown scaled down to fit
// it, and the pointer's places are scaled back.
#include "display/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "display/surface_conversion.h"
#include "display/x_connection.h"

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

// The size a screen is shown at: its own, or scaled down, its sides in the
// same proportion, to fit the desktop's usable area.
SDL_Point shownSize(int width, int height, const SDL_Rect& usable) {
    if (usable.w <= 0 || usable.h <= 0 || (width <= usable.w && height <= usable.h)) return SDL_Point{width, height};
    // The smaller of the two ratios, compared without rounding.
    if (int64_t(usable.w) * height <= int64_t(usable.h) * width)
        return SDL_Point{usable.w, std::max(1, int(int64_t(height) * usable.w / width))};
    return SDL_Point{std::max(1, int(int64_t(width) * usable.h / height)), usable.h};
}

class WindowBackend final : public Backend {
public:
    WindowBackend(SDL_Window* window, SDL_Rect usable, DWORD clockStart)
        : window_(window),
          xConnection_(window),
          usable_(usable),
          clockStart_(clockStart),
          ticksAtOpen_(SDL_GetTicks64()) {}

    ~WindowBackend() override {
        if (scaledFrom_) SDL_FreeSurface(scaledFrom_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    bool interactive() const override { return true; }
    bool scalesToFit() const override { return true; }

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
        if (!nextEvent(e, sleep)) return true;
        deliver(e, sink);
        while (SDL_PollEvent(&e)) deliver(e, sink);
        return true;
    }

    DWORD now() const override { return DWORD(clockStart_ + (SDL_GetTicks64() - ticksAtOpen_)); }

private:
    // SDL's own wait on X11 wakes itself, when input comes during it, with a
    // message to the window sent over a second connection to the server, which
    // the server may take only after the window's destruction, sent later on
    // the first: Xlib then ends the process with a BadWindow error when SDL
    // closes that connection, after a capture that succeeded. So on X11 the
    // sleep is ours, on the window's own connection, and SDL only ever polls:
    // nothing travels on the second connection. Polling first hands on what
    // Xlib had already read and sends what it held, so that the socket shows
    // all that is still to come.
    bool nextEvent(SDL_Event& e, DWORD sleepMs) {
        if (!xConnection_.watching()) return SDL_WaitEventTimeout(&e, int(sleepMs)) != 0;
        if (SDL_PollEvent(&e)) return true;
        if (sleepMs > 0) xConnection_.sleep(int(sleepMs));
        return SDL_PollEvent(&e) != 0;
    }

    void fitTo(const ScreenImage& screen) {
        if (width_ == screen.width && height_ == screen.height) return;
        width_ = screen.width;
        height_ = screen.height;
        shown_ = shownSize(width_, height_, usable_);
        SDL_SetWindowSize(window_, shown_.x, shown_.y);
        if (scaledFrom_) SDL_FreeSurface(scaledFrom_);
        scaledFrom_ = nullptr;
        wholeScreen_ = true;
    }
    bool scaled() const { return shown_.x != width_ || shown_.y != height_; }

    // Converts `area` of `pixels` (the screen's layout) into the window, or
    // into a copy of the screen that is then scaled into the window; false
    // when the window has no surface of the size shown to draw in, or the
    // conversion failed.
    bool upload(std::span<const uint8_t> pixels, const SDL_Rect& area) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->w < shown_.x || surface->h < shown_.y) return false;
        SDL_Surface* target = surface;
        if (scaled()) {
            if (scaledFrom_ && scaledFrom_->format->format != surface->format->format) {
                SDL_FreeSurface(scaledFrom_);
                scaledFrom_ = nullptr;
            }
            if (!scaledFrom_)
                scaledFrom_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, surface->format->format);
            if (!scaledFrom_) return false;
            target = scaledFrom_;
        }
        if (!convertInto(target, pixels, area)) return false;
        if (target == surface) {
            SDL_UpdateWindowSurfaceRects(window_, &area, 1);
            return true;
        }
        // Linear filtering keeps the dialogs' lines and text readable at any
        // scale; a surface of another depth still gets SDL's plain scaling.
        SDL_Rect from{0, 0, width_, height_}, to{0, 0, shown_.x, shown_.y};
        if (SDL_SoftStretchLinear(scaledFrom_, &from, surface, &to) != 0) SDL_BlitScaled(scaledFrom_, &from, surface, &to);
        SDL_UpdateWindowSurface(window_);
        return true;
    }

    bool convertInto(SDL_Surface* target, std::span<const uint8_t> pixels, const SDL_Rect& area) {
        const size_t stride = size_t(width_) * 3;
        const uint8_t* from = pixels.data() + size_t(area.y) * stride + size_t(area.x) * 3;
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        uint8_t* to = static_cast<uint8_t*>(target->pixels) + size_t(area.y) * size_t(target->pitch) +
                      size_t(area.x) * target->format->BytesPerPixel;
        bool converted = conversion_.convert(from, int(stride), to, target->pitch, area.w, area.h, target->format->format);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        return converted;
    }

    // A point of the window on the screen: where the scaled picture shows it.
    POINT pointOf(int x, int y) const {
        if (!scaled()) return POINT{int16_t(x), int16_t(y)};
        return POINT{int16_t(std::clamp(int(int64_t(x) * width_ / shown_.x), 0, width_ - 1)),
                     int16_t(std::clamp(int(int64_t(y) * height_ / shown_.y), 0, height_ - 1))};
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
    XConnectionSleep xConnection_;  // watching nothing where SDL's own wait is safe
    SDL_Rect usable_;  // the desktop's room for the window
    DWORD clockStart_;
    Uint64 ticksAtOpen_;
    int width_ = 0;  // the screen's size
    int height_ = 0;
    SDL_Point shown_{0, 0};              // the window's: the screen's, or less to fit the desktop
    SDL_Surface* scaledFrom_ = nullptr;  // the screen in the window's format, while it is scaled
    SurfaceConversion conversion_;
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
    // A desktop's drivers only: where the display named cannot be reached, SDL
    // would go on to its offscreen driver, and the dialog would wait, unseen,
    // for input that can never come. SDL_VIDEODRIVER still chooses otherwise.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot open the display: ") + SDL_GetError());
    SDL_Rect usable = usableArea();
    win16::display::ScreenImage screen = asSet;
    if (fitDesktop && usable.w > 0 && usable.h > 0)
        screen = fitDesktop(std::clamp(usable.w, kSmallestScreen, kLargestScreen),
                            std::clamp(usable.h, kSmallestScreen, kLargestScreen));
    SDL_Point shown = shownSize(screen.width, screen.height, usable);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), usable.x, usable.y, shown.x, shown.y, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    if (!window) {
        std::string why = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }
    auto backend = std::make_unique<WindowBackend>(window, usable, clockStart);
    if (!SDL_GetWindowSurface(window)) return fail(std::string("cannot draw in the window: ") + SDL_GetError());
    backend->present(screen);
    opened = std::move(backend);
}

