// The non-client area: the frame and caption around a window's client area.
#pragma once

#include "win16/windows.h"

namespace win16::user {

struct FrameInsets {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// What the style puts around the client area. The DS_ bits are class bits of a
// dialog: they count only for windows that are not children, where they cannot
// be a control's own style bits (SS_NOPREFIX is the same bit as DS_MODALFRAME).
FrameInsets frameInsetsOf(DWORD style);

// Draws the frame and caption of a window through a DC whose origin is the
// window's top-left corner.
void drawFrame(HDC dc, DWORD style, int16_t width, int16_t height, const char* caption);

}  // namespace win16::user
