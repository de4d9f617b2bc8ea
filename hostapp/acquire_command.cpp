// qm5host acquire: the whole acquisition, as a person at the image editor would
// run it, with the capture dialog headless. Once the dialog has shown the video
// for a moment the screen is saved (when asked) and OK or Cancel is clicked;
// every warning box is acknowledged, its text already on standard error.
#include <string.h>

#include <optional>
#include <ostream>

#include "commands.h"
#include "image_writers.h"
#include "interrupt.h"
#include "progress.h"
#include "qm5/quoted_name.h"
#include "qm5host/acquisition.h"
#include "qm5host/headless_dialog.h"
#include "qm5host/module_loader.h"
#include "win16/automation.h"
#include "win16/display.h"
#include "win16/mci_driver.h"

namespace qm5host {

namespace {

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
        err << "qm5host: " << qm5::quotedName(options.output.string()) << ": the file name must end in .png, .bmp or .ppm\n";
        return 2;
    }
    // Checked now as well as when the image is written, so that nobody sits
    // through a capture that has nowhere to go.
    if (std::string problem = destinationProblem(options.output, "image"); !problem.empty()) {
        err << "qm5host: " << problem << "\n";
        return 2;
    }
    // From here to the image in place, a signal cancels the run rather than
    // ending the process, so the module's Finish removes its temporary files.
    InterruptWatch interrupts;
    if (int status = setUpScreen(options.screen, options.window, options.screenshot, err)) return status;

    DeviceOptions devices = options.devices;
    devices.abandon = interruptRequested;
    if (!installDevices(devices, err)) return 1;
    if ((options.devices.settings.empty() || options.devices.installedSettings) &&
        options.device == DeviceChoice::OverlayOnly)
        win16::mci::removeDeviceType("vorqm5");

    ModuleHandle module(options.module);
    FARPROC entry = entryPointOf(module, err);
    if (!entry) return 1;

    AcquisitionOutcome outcome;
    bool screenshotMissing = false;
    {
        ProgressBar bar(err, options.showProgress);
        std::optional<HeadlessDialog> dialog;
        if (!options.window) dialog.emplace(options.press, options.screenshot, err, interruptRequested);
        // In a window the user presses the buttons; Ctrl-C still cancels, as
        // Cancel would, each box or dialog once.
        HWND cancelled = 0;
        if (options.window)
            win16::automation::setIdleHook([&cancelled](HWND window) {
                if (!interruptRequested() || window == cancelled) return;
                cancelled = window;
                win16::automation::postDialogCommand(window, IDCANCEL);
            });
        AcquisitionOptions run;
        run.offer = options.offer;
        run.progress = [&bar](long done, long total) { bar.update(done, total); };
        run.abort = interruptRequested;
        outcome = runAcquisition(entry, run);
        bar.finish();
        if (options.window) win16::automation::setIdleHook({});
        screenshotMissing = dialog && !options.screenshot.empty() && (!dialog->seen() || dialog->screenshotFailed());
        if (dialog && !options.screenshot.empty() && !dialog->seen())
            err << "qm5host: the capture dialog did not appear, so there is no screenshot\n";
    }
    win16::mci::closeAllDevices();
    win16::display::closeWindow();

    out << "result: " << outcome.result << "\n";
    if (int signal = interruptSignal()) {
        if (!outcome.image) reportStop(outcome, err);
        err << "qm5host: SIG" << sigabbrev_np(signal) << " ended the run; no image written\n";
        return 128 + signal;
    }
    if (!outcome.image) {
        reportStop(outcome, err);
        err << "qm5host: no image written\n";
        return 1;
    }
    // The run fails without its screenshot, and a failed run leaves no image:
    // whatever was at the output before stays.
    if (screenshotMissing) {
        err << "qm5host: no image written, as the screenshot is missing\n";
        return 1;
    }
    std::string why;
    if (!writeImage(*outcome.image, options.output, &why, ImageWriteOptions{options.pngLevel, options.sync}, interruptRequested)) {
        if (int signal = interruptSignal()) {
            err << "qm5host: SIG" << sigabbrev_np(signal) << " ended the run; no image written\n";
            return 128 + signal;
        }
        err << "qm5host: " << why << "\n";
        return 1;
    }
    interrupts.keepToTheEnd();
    out << "wrote " << qm5::quotedName(options.output.string()) << " (" << outcome.image->width << " x " << outcome.image->height
        << ")\n";
    return 0;
}

}  // namespace qm5host
