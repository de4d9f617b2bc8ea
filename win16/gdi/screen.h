// The screen surface, as the window manager (USER) sees it: every window paints
// into it through a DC with an origin and a visible region.
#pragma once

#include <cstdint>
#include <string>

#include "win16/windows.h"

namespace win16::gdi {

// The one screen, 24 bits per pixel. Resizing clears it to black.
void setScreenSize(int16_t width, int16_t height);  // 1024 x 768 until set
int16_t screenWidth();
int16_t screenHeight();

// A display DC whose (0, 0) lies at `origin` in screen coordinates and whose
// drawing is clipped to `visible`, a region in screen coordinates (copied; 0 means
// nothing is visible). A clip region selected later is in DC coordinates and is
// intersected with the visible region. Released with DeleteDC.
HDC createScreenDC(POINT origin, HRGN visible);

// The screen's pixels as rows of B, G, R bytes from the top, for the window back end.
const uint8_t* screenPixels();

// The part of the screen drawn on since the last call (a resize counts as all
// of it); empty when nothing was. Left, top, right, bottom, exclusive ends.
RECT takeScreenChanges();

// Writes the screen as a PNG file, whole or not at all; false with a reason on failure.
bool saveScreenPng(const std::string& path, std::string* error);

}  // namespace win16::gdi
