// The window back end (SDL2): the screen in a desktop window, 1:1 or scaled
// down to fit the desktop, input from that window, and the real clock. It lives in a plug-in next to the platform
// library, the only object that links SDL2.
#pragma once

#include <memory>
#include <string>

#include "display/backend.h"

namespace win16::display {

inline constexpr const char* kWindowPluginFile = "libwin16-window.so";
inline constexpr const char* kWindowPluginEntry = "win16OpenWindowBackend";

// Gives the screen a new size (clearing it) and returns it.
using ResizeScreen = ScreenImage(int width, int height);

// Opens a borderless window titled `title` at the top-left of the display's
// usable area, showing `screen`, its clock going on from `clockStart`, into
// `opened`; leaves it null with the reason in `error` when there is no display
// or it cannot be opened. With `fitDesktop` the screen is first given the usable
// area's size through it.
using OpenWindowBackend = void(const std::string& title, const ScreenImage& screen, ResizeScreen* fitDesktop,
                               DWORD clockStart, std::unique_ptr<Backend>& opened, std::string& error);

}  // namespace win16::display

extern "C" __attribute__((visibility("default"))) win16::display::OpenWindowBackend win16OpenWindowBackend;
