// The X screens of the display DISPLAY names, asked of libX11, which is
// opened only for this: qm5host needs no X library for anything else.
#pragma once

#include <string>
#include <vector>

namespace qm5host {

struct XScreen {
    std::string name;  // DISPLAY.SCREEN, as x11grab takes it (":0.0")
    int width = 0, height = 0;
};

// Empty, with the reason in `why`, without a display or the library.
std::vector<XScreen> xScreens(std::string* why);

}  // namespace qm5host
