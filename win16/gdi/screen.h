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

// Whether anything will look at the screen: a window shows it, a screenshot
// saves it. A headless host that takes none says so, and drawing on the screen
// is skipped: its DCs see nothing, as on a screen that is switched off, until
// it is watched again and repainted whole. On until switched off.
void setScreenWatched(bool watched);
bool screenWatched();
// How many times an unwatched screen has been watched again: each time it
// needs painting whole.
uint32_t timesWatchedAgain();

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

// Writes the screen as a PNG file, whole or not at all; false with a reason on
// failure, an unwatched screen among them.
bool saveScreenPng(const std::string& path, std::string* error);

}  // namespace win16::gdi
