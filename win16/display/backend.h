// The display back end: where the screen is shown, where input comes from and
// which clock the platform runs on. USER is its only user; it hands over the
// finished screen and a sink for the input, so the back end knows nothing of
// windows or messages.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "win16/windows.h"

namespace win16::display {

// The screen as GDI keeps it: rows of B, G, R bytes from the top, no padding.
struct ScreenImage {
    std::span<const uint8_t> pixels;
    int width = 0;
    int height = 0;
    // What was drawn on since the screen was last handed over, empty when
    // nothing was: all that need travel to a display that shows the rest.
    RECT changed{0, 0, 0, 0};
};

// What input becomes; USER routes it as it routes automated input.
class InputSink {
public:
    virtual void pointerMoved(POINT screen) = 0;
    // WM_LBUTTONDOWN ... WM_MBUTTONUP at a screen point.
    virtual void buttonChanged(POINT screen, UINT message) = 0;
    // A key went down (again, while held: `repeat`) or came up.
    virtual void keyChanged(WORD virtualKey, bool down, bool repeat) = 0;
    // The person closed the desktop window (or the process was asked to end).
    virtual void closeRequested() = 0;

protected:
    ~InputSink() = default;
};

class Backend {
public:
    virtual ~Backend() = default;
    // True when a person can act at any moment, so a wait may end with input
    // and boxes wait to be acknowledged; false for a screen in memory only.
    virtual bool interactive() const = 0;
    // True when a screen larger than the display is shown scaled down to fit
    // it, so that the screen may grow to hold any window.
    virtual bool scalesToFit() const { return false; }
    // Shows the screen; only what changed since the last call need travel.
    virtual void present(const ScreenImage& screen) = 0;
    // Waits until input arrives (handed to `sink`) or the clock reaches
    // `deadline`, and may return early with neither. False when nothing can
    // ever arrive: no deadline and no source of input.
    virtual bool waitForInput(std::optional<DWORD> deadline, InputSink& sink) = 0;
    // Milliseconds since the platform started; wraps after 49 days.
    virtual DWORD now() const = 0;
};

// The back end in use: the headless one until a window opens.
Backend& currentBackend();

// GDI's screen as it is now, with what changed since the last call.
ScreenImage currentScreen();

}  // namespace win16::display
