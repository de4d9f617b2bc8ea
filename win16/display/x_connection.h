// The socket of the X connection SDL shows a window on, kept apart from the
// platform's headers: Xlib's macros (None, Bool, Status) must not meet them.
#pragma once

struct SDL_Window;

namespace win16::display {

// The file descriptor of the connection `window` lives on, or -1 when it is
// not shown through X11 (Wayland, or SDL cannot tell).
int xConnectionOf(SDL_Window* window);

}  // namespace win16::display
