// The look of a push button, kept apart from what the button does: the control
// tells what state it is in, and these functions turn that into pixels.
#pragma once

#include <string_view>

#include "win16/windows.h"

namespace win16::user {

// All a push button's pixels depend on besides its rectangle and its colours.
struct PushButtonLook {
    bool isDefault = false;  // the border is two pixels wide
    bool pressed = false;    // sunk: shadow at the top and left, the text a pixel down and right
    bool enabled = true;     // otherwise the text is grey
    bool focused = false;    // the dotted focus rectangle around the text
    HFONT font = 0;          // 0: the system font
    std::string_view text;
};

// Below 4 pixels either way there is no room for the border: nothing is drawn,
// so a caller need not even ask the parent for the background.
bool pushButtonFits(const RECT& area);

// Draws the whole button over `area`. `background` shows in the corners the
// border leaves out, as on this platform's 3.1 release.
void drawPushButton(HDC dc, const RECT& area, HBRUSH background, const PushButtonLook& look);

}  // namespace win16::user
