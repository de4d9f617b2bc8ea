// The one message loop behind DialogBox and MessageBox.
#pragma once

#include "win16/windows.h"

namespace win16::user {

enum class ModalKind { Dialog, MessageBox };

// Runs until the window's dialog record is ended (EndDialog), handling Enter,
// Escape and Tab for it as a person at the keyboard expects. When the queue is
// empty and painting is done it calls the idle hook (with a desktop window,
// after each WM_PAINT and WM_TIMER too); a headless message box with
// no hook is acknowledged (IDOK); when nothing can ever arrive again a dialog
// ends as if Escape were pressed and a box is acknowledged.
void runModalLoop(HWND window, ModalKind kind);

// Keeps the owner disabled while a modal window runs and enables it again,
// unless it was disabled already (an outer modal loop keeps its own owner off).
class DisabledOwner {
public:
    explicit DisabledOwner(HWND owner);
    ~DisabledOwner() { restore(); }
    DisabledOwner(const DisabledOwner&) = delete;
    DisabledOwner& operator=(const DisabledOwner&) = delete;
    // Enables the owner now: before the modal window goes, so that the owner is
    // usable again when it is destroyed.
    void restore();

private:
    HWND owner_ = 0;
    bool reenable_ = false;
};

}  // namespace win16::user
