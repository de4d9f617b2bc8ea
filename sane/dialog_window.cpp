#include "dialog_window.h"

#include "win16/automation.h"
#include "win16/display.h"
#include "win16/windows.h"

namespace qm5sane {

namespace {

// Named after what the person waits on; tests find the window by it.
constexpr const char* kWindowTitle = "QM5 Capture";

}  // namespace

bool DialogWindow::open(std::string& why) {
    width_ = int16_t(GetSystemMetrics(SM_CXSCREEN));
    height_ = int16_t(GetSystemMetrics(SM_CYSCREEN));
    opened_ = win16::display::openWindow(kWindowTitle, &why, win16::display::WindowScreen::DesktopSize);
    return opened_;
}

DialogWindow::~DialogWindow() {
    if (!opened_) return;
    win16::display::closeWindow();
    win16::automation::setScreenSize(width_, height_);
    win16::automation::setScreenWatched(false);
}

}  // namespace qm5sane
