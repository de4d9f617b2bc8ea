// Input from the display back end, routed as the automated clicks and keys are.
#pragma once

#include "display/backend.h"

namespace win16::user {

// Buttons go to the window with the capture, else to the enabled window under
// the point; keys to the focus; closing the desktop window is WM_CLOSE to the
// active window.
win16::display::InputSink& desktopInput();

}  // namespace win16::user
