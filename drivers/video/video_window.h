// The window class in which every video device shows its frames.
#pragma once

#include "win16/windows.h"

namespace drivers::video {

// Told what happens to the windows it made.
class VideoWindowOwner {
public:
    virtual ~VideoWindowOwner() = default;
    virtual void timerFired(HWND window) = 0;
    virtual void paint(HWND window) = 0;
    // The window is being destroyed (by its owner or along with its parent);
    // its handle must not be used again.
    virtual void windowDestroyed(HWND window) = 0;
};

// A window of the video class (registered on first use) whose messages go to
// `owner` until it is destroyed. 0 when it cannot be made.
HWND createVideoWindow(VideoWindowOwner& owner, LPCSTR title, DWORD style, int16_t x, int16_t y, int16_t width,
                       int16_t height, HWND parent);

}  // namespace drivers::video
