#include "qm5host/headless_dialog.h"

#include <ostream>

#include "drivers/drivers.h"
#include "win16/automation.h"

namespace qm5host {

namespace {

// Long enough for the driver to have shown a few frames.
constexpr DWORD kVideoRunMs = 200;
// How long one idle moment waits in real time for a live source's frames, so
// that the clock and the dialog's messages move on meanwhile.
constexpr std::chrono::milliseconds kFrameWaitSlice{20};

// A timer of the host's own keeps the virtual clock moving while the dialog
// waits, also when no device is there to show video.
void keepClockMoving(HWND, UINT, UINT, DWORD) {}

}  // namespace

HeadlessDialog::HeadlessDialog(DialogPress press, std::filesystem::path screenshot, std::ostream& err,
                               std::function<bool()> cancelRequested)
    : press_(press), screenshot_(std::move(screenshot)), err_(err), cancelRequested_(std::move(cancelRequested)) {
    timerProc_ = MakeProcInstance(keepClockMoving, 0);
    win16::automation::setIdleHook([this](HWND window) { onIdle(window); });
}

HeadlessDialog::~HeadlessDialog() {
    win16::automation::setIdleHook({});
    KillTimer(0, timer_);
    FreeProcInstance(timerProc_);
}

void HeadlessDialog::onIdle(HWND window) {
    // A warning box is the innermost loop while it is open.
    if (win16::automation::closeMessageBox()) return;
    DWORD now = win16::automation::virtualTime();
    if (!seen_) {
        seen_ = true;
        since_ = firstSeen_ = pressedAt_ = now;
        timer_ = SetTimer(0, 0, UINT(kVideoRunMs), timerProc_);
        return;
    }
    if (now - since_ < kVideoRunMs) return;
    // OK saves what the board shows: a live source's frames come in real time,
    // and the press waits for one past those the board lets pass. A file's
    // follow the virtual clock, which moves on meanwhile; the timeout and the
    // host's giving up end the wait.
    if (step_ == 0 && button() == IDOK && !(cancelRequested_ && cancelRequested_()) &&
        awaitVideoFrames(kFrameWaitSlice) == VideoFrames::Awaited)
        return;
    since_ = now;
    switch (step_++) {
    case 0:
        pressedAt_ = now;
        press(window);
        break;
    case 1:
        // The click found no button there (a dialog larger than the headless
        // screen may hold it off the screen): the button's command does what
        // it would.
        err_ << "qm5host: the " << buttonName() << " button of the capture dialog cannot be clicked; "
             << "sending its command instead\n";
        win16::automation::postDialogCommand(window, button());
        break;
    case 2:
        err_ << "qm5host: the capture dialog does not end; closing it\n";
        EndDialog(window, IDCANCEL);
        break;
    default: break;
    }
}

int16_t HeadlessDialog::button() const {
    return press_ == DialogPress::Cancel || cancelled_ ? int16_t(IDCANCEL) : int16_t(IDOK);
}

const char* HeadlessDialog::buttonName() const { return button() == IDOK ? "OK" : "Cancel"; }

void HeadlessDialog::press(HWND window) {
    if (!screenshot_.empty() && !win16::automation::saveScreenshot(screenshot_.string())) {
        err_ << "qm5host: cannot write the screenshot " << screenshot_.string() << "\n";
        screenshotFailed_ = true;
    }
    cancelled_ = cancelRequested_ && cancelRequested_();
    win16::automation::clickControl(window, button());
}

}  // namespace qm5host
