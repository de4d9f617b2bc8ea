// Input from a desktop window, routed as the automated clicks and keys are.
#pragma once

#include "win16/windows.h"

namespace win16::user {

// A button going down or up (WM_LBUTTONDOWN ... WM_MBUTTONUP) at a screen point:
// to the window with the capture, else to the enabled window under the point.
void deliverButton(POINT screen, UINT message);
void deliverMouseMove(POINT screen);
// The desktop window was closed: WM_CLOSE to the active window.
void deliverCloseRequest();

}  // namespace win16::user
