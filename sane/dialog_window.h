// The desktop window a `--dialog window` scan shows the capture dialog in, for
// that scan only: opened with the desktop's room, and closed when the scan
// ends, the screen going back to the headless size and the undrawn state the
// backend keeps between scans. Opened, used and closed on the scan's thread.
#pragma once

#include <cstdint>
#include <string>

namespace qm5sane {

class DialogWindow {
public:
    // False with the reason when there is no display or the window cannot open.
    bool open(std::string& why);
    ~DialogWindow();

private:
    bool opened_ = false;
    int16_t width_ = 0;  // of the screen before the window
    int16_t height_ = 0;
};

}  // namespace qm5sane
