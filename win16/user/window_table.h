// The window table: every window and stock cursor behind a 16-bit handle.
//
// Invariants:
// - Handles come from one flat table of slots, each with a type tag, so a cursor
//   handed in as a window (or a stale handle) is refused. A handle is
//   (slot << 2) | 2: never 0, never a small constant such as a stock object.
// - A released slot joins the back of a FIFO queue, so a destroyed window's
//   handle keeps failing for as long as the table allows before it returns.
// - Windows form a tree. `children` (and the top-level list) run in z order,
//   topmost first. A child's rectangle is in its parent's client coordinates; a
//   top-level window's (popup or overlapped, owned or not) in screen coordinates.
// - Window procedures are called with no reference into the table held: any
//   call out may create or destroy windows, so callers look a handle up again.
// - USER serves the one thread that runs the message loop, as the original
//   served its tasks one at a time; nothing here locks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win16/windows.h"

namespace win16::user {

struct WindowClass;

struct Window {
    HWND handle = 0;
    std::shared_ptr<WindowClass> windowClass;
    FARPROC proc{0};
    DWORD style = 0;
    WORD id = 0;
    HINSTANCE instance = 0;
    HWND parent = 0;  // child windows only
    HWND owner = 0;   // top-level windows created with a parent
    RECT rect{};      // window rectangle, see above
    std::string text;
    std::vector<HWND> children;  // z order, topmost first
    std::vector<BYTE> extra;     // cbWndExtra bytes, zeroed
    void* createParam = nullptr; // CreateWindow's `param`, which no lParam can carry
    bool destroying = false;     // WM_DESTROY has been sent

    // Painting state, see painting.cpp.
    HRGN update = 0;  // client coordinates; 0 when nothing is invalid
    bool erasePending = false;
    bool framePending = false;

    bool isChild() const { return (style & WS_CHILD) != 0; }
    bool visibleStyle() const { return (style & WS_VISIBLE) != 0; }
};

// The window a handle names, or null (no trace: callers say what they refused).
Window* findWindow(HWND handle);
// As findWindow, with a trace line "caller: ... is not a window" when null.
Window* validWindow(HWND handle, const char* caller);

// Allocates a window slot; 0 when the table is full.
HWND allocateWindow(std::unique_ptr<Window> window);
void releaseWindow(HWND handle);

// Cursor slots share the table so that their handles never pass for windows.
HCURSOR allocateCursor(WORD resourceId);
// The resource id of a live cursor handle, 0 when it is none.
WORD cursorResource(HCURSOR cursor);

// Top-level windows in z order, topmost first.
std::vector<HWND>& topLevelWindows();
// The sibling list a window lives in: its parent's children or the top level.
std::vector<HWND>& siblingsOf(const Window& window);

// Every live window, parents before children, in z order from the top.
std::vector<HWND> allWindowsTopDown();

// WS_VISIBLE on the window and on every ancestor.
bool isShown(const Window& window);
// True when `window` is `ancestor` or lies beneath it.
bool isWithin(HWND window, HWND ancestor);

// Where a window's rectangles lie on the screen.
RECT screenRectOf(const Window& window);
RECT clientScreenRectOf(const Window& window);
// The client rectangle inside the window rectangle, in window coordinates.
RECT clientRectInWindow(const Window& window);

}  // namespace win16::user
