// The capture dialog with nobody at the screen: once it has shown the video for
// a moment the screen is saved (when asked) and OK or Cancel is clicked; every
// warning box is acknowledged. Both hosts of the module drive it this way.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>

#include "win16/windows.h"

namespace qm5host {

enum class DialogPress { Ok, Cancel };

// Installs the platform's idle hook for its lifetime.
class HeadlessDialog {
public:
    // `cancelRequested` is the host's wish to give up (qm5host's signals, a
    // SANE handle's cancel): true when the button is pressed presses Cancel.
    HeadlessDialog(DialogPress press, std::filesystem::path screenshot, std::ostream& err,
                   std::function<bool()> cancelRequested);
    ~HeadlessDialog();
    HeadlessDialog(const HeadlessDialog&) = delete;
    HeadlessDialog& operator=(const HeadlessDialog&) = delete;

    bool seen() const { return seen_; }
    // How long, on the dialog's clock, the video ran before the button was
    // pressed; 0 before a press.
    DWORD videoShownMs() const { return pressedAt_ - firstSeen_; }
    bool screenshotFailed() const { return screenshotFailed_; }

private:
    void onIdle(HWND window);
    int16_t button() const;
    const char* buttonName() const;
    void press(HWND window);

    DialogPress press_;
    std::filesystem::path screenshot_;
    std::ostream& err_;
    std::function<bool()> cancelRequested_;
    FARPROC timerProc_;
    UINT timer_ = 0;
    bool seen_ = false;
    bool cancelled_ = false;  // the host gave up before the press
    bool screenshotFailed_ = false;
    int step_ = 0;
    DWORD since_ = 0;
    DWORD firstSeen_ = 0, pressedAt_ = 0;
};

}  // namespace qm5host
