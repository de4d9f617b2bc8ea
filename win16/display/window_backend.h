// The window back end (SDL2): the screen 1:1 in a desktop window, input from
// that window, and the real clock.
#pragma once

#include <memory>
#include <string>

#include "display/backend.h"

namespace win16::display {

// Opens a borderless window titled `title` at the top-left of the display,
// showing `screen`, its clock going on from `clockStart`; null with a reason
// when there is no display or it cannot be opened.
std::unique_ptr<Backend> openWindowBackend(const std::string& title, const ScreenImage& screen, DWORD clockStart,
                                           std::string* error);

}  // namespace win16::display
