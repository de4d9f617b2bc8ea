// What of a window can be seen on the screen. Every window clips its siblings
// and its children, as if WS_CLIPSIBLINGS and WS_CLIPCHILDREN were always set.
#pragma once

#include "user/owned_region.h"
#include "user/window_table.h"

namespace win16::user {

// In screen coordinates: the window rectangle, inside every ancestor's client
// area and the screen, less every visible window above it or above an ancestor.
// Empty when the window or an ancestor is hidden.
OwnedRegion windowVisibleRegion(const Window& window);
// The visible part of the client area, less the window's visible children.
OwnedRegion clientVisibleRegion(const Window& window);
// The visible part of the frame and caption.
OwnedRegion frameVisibleRegion(const Window& window);
// The whole screen.
OwnedRegion screenRegion();

}  // namespace win16::user
