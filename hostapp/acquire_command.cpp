// qm5host acquire: the whole acquisition, as a person at the image editor would
// run it, with the capture dialog headless. Once the dialog has shown the video
// for a moment the screen is saved (when asked) and OK or Cancel is clicked;
// every warning box is acknowledged, its text already on standard error.
#include <ostream>

#include "acquisition.h"
#include "commands.h"
#include "image_writers.h"
#include "interrupt.h"
#include "module_loader.h"
#include "progress.h"
#include "win16/mci_driver.h"
#include "win16/testing.h"

namespace qm5host {

namespace {

// Long enough for the driver to have shown a few frames.
constexpr DWORD kVideoRunMs = 200;

// A timer of the host's own keeps the virtual clock moving while the dialog
// waits, also when no device is there to show video.
void keepClockMoving(HWND, UINT, UINT, DWORD) {}

class HeadlessDialog {
public:
    HeadlessDialog(const AcquireOptions& options, std::ostream& err) : options_(options), err_(err) {
        timerProc_ = MakeProcInstance(keepClockMoving, 0);
        win16::testing::setIdleHook([this](HWND window) { onIdle(window); });
    }
    ~HeadlessDialog() {
        win16::testing::setIdleHook({});
        KillTimer(0, timer_);
        FreeProcInstance(timerProc_);
    }
    HeadlessDialog(const HeadlessDialog&) = delete;
    HeadlessDialog& operator=(const HeadlessDialog&) = delete;

    bool seen() const { return seen_; }
    bool screenshotFailed() const { return screenshotFailed_; }

private:
    void onIdle(HWND window) {
        // A warning box is the innermost loop while it is open.
        if (win16::testing::closeMessageBox()) return;
        DWORD now = win16::testing::virtualTime();
        if (!seen_) {
            seen_ = true;
            since_ = now;
            timer_ = SetTimer(0, 0, UINT(kVideoRunMs), timerProc_);
            return;
        }
        if (now - since_ < kVideoRunMs) return;
        since_ = now;
        switch (step_++) {
        case 0: press(window); break;
        case 1:
            // The click found no button there (a dialog too small for its
            // buttons shows none): the button's command does what it would.
            err_ << "qm5host: the " << buttonName() << " button of the capture dialog cannot be clicked; "
                 << "sending its command instead\n";
            PostMessage(window, WM_COMMAND, WPARAM(button()), MAKELONG(GetDlgItem(window, button()), BN_CLICKED));
            break;
        case 2:
            err_ << "qm5host: the capture dialog does not end; closing it\n";
            EndDialog(window, IDCANCEL);
            break;
        default: break;
        }
    }

    int16_t button() const {
        return options_.press == DialogPress::Cancel || cancelled_ ? int16_t(IDCANCEL) : int16_t(IDOK);
    }
    const char* buttonName() const { return button() == IDOK ? "OK" : "Cancel"; }

    void press(HWND window) {
        if (!options_.screenshot.empty() && !win16::testing::saveScreenshot(options_.screenshot.string())) {
            err_ << "qm5host: cannot write the screenshot " << options_.screenshot.string() << "\n";
            screenshotFailed_ = true;
        }
        cancelled_ = interruptRequested();
        win16::testing::clickControl(window, button());
    }

    const AcquireOptions& options_;
    std::ostream& err_;
    FARPROC timerProc_;
    UINT timer_ = 0;
    bool seen_ = false;
    bool cancelled_ = false;  // Ctrl-C came before the press
    bool screenshotFailed_ = false;
    int step_ = 0;
    DWORD since_ = 0;
};

void reportStop(const AcquisitionOutcome& outcome, std::ostream& err) {
    if (!outcome.refusal.empty()) {
        err << "qm5host: " << outcome.refusal << "\n";
        return;
    }
    switch (outcome.stage) {
    case AcquisitionStage::Prepare: err << "qm5host: Prepare answered " << outcome.result << "\n"; break;
    case AcquisitionStage::Start:
        if (outcome.result == 1) err << "qm5host: the capture was cancelled (result 1)\n";
        else err << "qm5host: Start answered " << outcome.result << "\n";
        break;
    case AcquisitionStage::Continue:
        if (outcome.result == 1 && interruptRequested())
            err << "qm5host: interrupted; the module stopped delivering rows (result 1)\n";
        else
            err << "qm5host: Continue answered " << outcome.result << " in call " << outcome.continueCalls << "\n";
        break;
    case AcquisitionStage::Done: break;
    }
}

}  // namespace

int runAcquire(const AcquireOptions& options, std::ostream& out, std::ostream& err) {
    if (!imageFormatFor(options.output)) {
        err << "qm5host: " << options.output.string() << ": the file name must end in .png, .bmp or .ppm\n";
        return 2;
    }
    std::error_code ec;
    std::filesystem::path folder = options.output.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        err << "qm5host: " << folder.string() << ": no such folder for the image\n";
        return 2;
    }
    if (options.screen) win16::testing::setScreenSize(options.screen->width, options.screen->height);

    if (!installDevices(options.devices, err)) return 1;
    if (options.devices.settings.empty() && options.device == DeviceChoice::OverlayOnly)
        win16::mci::removeDeviceType("vorqm5");

    ModuleHandle module(options.module);
    FARPROC entry = entryPointOf(module, err);
    if (!entry) return 1;

    AcquisitionOutcome outcome;
    bool screenshotMissing = false;
    {
        ProgressBar bar(err, options.showProgress);
        HeadlessDialog dialog(options, err);
        AcquisitionOptions run;
        run.offer = options.offer;
        run.progress = [&bar](long done, long total) { bar.update(done, total); };
        outcome = runAcquisition(entry, run);
        bar.finish();
        screenshotMissing = !options.screenshot.empty() && (!dialog.seen() || dialog.screenshotFailed());
        if (!options.screenshot.empty() && !dialog.seen())
            err << "qm5host: the capture dialog did not appear, so there is no screenshot\n";
    }
    win16::mci::closeAllDevices();

    out << "result: " << outcome.result << "\n";
    if (!outcome.image) {
        reportStop(outcome, err);
        err << "qm5host: no image written\n";
        return 1;
    }
    std::string why;
    if (!writeImage(*outcome.image, options.output, &why)) {
        err << "qm5host: " << why << "\n";
        return 1;
    }
    out << "wrote " << options.output.string() << " (" << outcome.image->width << " x " << outcome.image->height
        << ")\n";
    return screenshotMissing ? 1 : 0;
}

}  // namespace qm5host
