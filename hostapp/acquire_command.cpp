// qm5host acquire: whole acquisitions, as a person at the image editor would
// run them, with the capture dialog headless. Once the dialog has shown the
// video for a moment the screen is saved (when asked) and OK or Cancel is
// clicked; every warning box is acknowledged, its text already on standard
// error. A series (--count) runs them one after another in this process with
// the module loaded once and the source held open between them.
#include <string.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>

#include "commands.h"
#include "drivers/drivers.h"
#include "image_writers.h"
#include "interrupt.h"
#include "numbered_names.h"
#include "progress.h"
#include "qm5/quoted_name.h"
#include "qm5host/acquisition.h"
#include "qm5host/clip_clock.h"
#include "qm5host/headless_dialog.h"
#include "qm5host/module_loader.h"
#include "win16/automation.h"
#include "win16/display.h"
#include "win16/mci_driver.h"

namespace qm5host {

namespace {

using Clock = std::chrono::steady_clock;

// A year between two captures is the longest interval taken.
constexpr double kLongestInterval = 365.0 * 24 * 3600;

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

// The files of the run, numbered when it is a series.
struct RunNames {
    NumberedNames images;
    std::optional<NumberedNames> screenshots;
};

// 0 with the names, or the exit status after saying why the run cannot be.
int checkRun(const AcquireOptions& options, RunNames& names, std::ostream& err) {
    if (options.count < 1) {
        err << "qm5host: --count takes a number of acquisitions, 1 or more\n";
        return 2;
    }
    if (!std::isfinite(options.everySeconds) || options.everySeconds < 0 || options.everySeconds > kLongestInterval) {
        err << "qm5host: --every takes the seconds between the starts of two acquisitions, 0 to "
            << long(kLongestInterval) << " (a year)\n";
        return 2;
    }
    std::string why;
    auto numbered = [&](const std::filesystem::path& path, const char* option) -> std::optional<NumberedNames> {
        std::optional<NumberedNames> names = NumberedNames::parse(path.string(), &why);
        if (!names) {
            err << "qm5host: " << option << ": " << why << "\n";
            return std::nullopt;
        }
        // One name for several images would keep only the last of them.
        if (!names->numbered() && options.count > 1) {
            err << "qm5host: " << option << " " << qm5::quotedName(path.string()) << " names one file; --count "
                << options.count << " needs a number in it, as in " << qm5::quotedName("frame-%03d.png") << "\n";
            return std::nullopt;
        }
        return names;
    };
    std::optional<NumberedNames> images = numbered(options.output, "-o");
    if (!images) return 2;
    names.images = *images;
    if (!options.screenshot.empty()) {
        if (!(names.screenshots = numbered(options.screenshot, "--screenshot"))) return 2;
    }
    if (!imageFormatFor(names.images.nameFor(1))) {
        err << "qm5host: " << qm5::quotedName(options.output.string()) << ": the file name must end in .png, .bmp or .ppm\n";
        return 2;
    }
    // Checked now as well as when each image is written, so that nobody sits
    // through a capture that has nowhere to go: the first and the last name,
    // whose numbers are the shortest and the longest.
    for (long number : {1L, options.count}) {
        if (std::string problem = destinationProblem(names.images.nameFor(number), "image"); !problem.empty()) {
            err << "qm5host: " << problem << "\n";
            return 2;
        }
        if (!names.screenshots) continue;
        if (std::string problem = destinationProblem(names.screenshots->nameFor(number), "screenshot"); !problem.empty()) {
            err << "qm5host: --screenshot: " << problem << "\n";
            return 2;
        }
    }
    return 0;
}

// "frame 2/3" in a series; nothing for a single acquisition.
std::string frameOf(long number, long count) {
    if (count <= 1) return {};
    return "frame " + std::to_string(number) + "/" + std::to_string(count);
}

struct Acquired {
    AcquisitionOutcome outcome;
    bool screenshotMissing = false;
    double clipSeconds = 0;  // how long the dialog showed the video
};

Acquired acquireOnce(FARPROC entry, const AcquireOptions& options, const std::filesystem::path& screenshot,
                     std::ostream& err) {
    Acquired acquired;
    {
        ProgressBar bar(err, options.showProgress);
        std::optional<HeadlessDialog> dialog;
        if (!options.window) dialog.emplace(options.press, screenshot, err, interruptRequested);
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
        const Clock::time_point began = Clock::now();
        acquired.outcome = runAcquisition(entry, run);
        bar.finish();
        if (options.window) win16::automation::setIdleHook({});
        // A headless dialog runs on its own clock, a window on the real one.
        acquired.clipSeconds = dialog ? dialog->videoShownMs() / 1000.0
                                      : std::chrono::duration<double>(Clock::now() - began).count();
        acquired.screenshotMissing = dialog && !screenshot.empty() && (!dialog->seen() || dialog->screenshotFailed());
        if (dialog && !screenshot.empty() && !dialog->seen())
            err << "qm5host: the capture dialog did not appear, so there is no screenshot\n";
    }
    win16::mci::closeAllDevices();
    return acquired;
}

// The desktop window, when there is one, goes with the run however it ends.
struct WindowClosedAtTheEnd {
    ~WindowClosedAtTheEnd() { win16::display::closeWindow(); }
};

// What a series stopped early leaves.
void reportKept(long written, std::ostream& err) {
    if (written > 0) err << "qm5host: the " << written << (written == 1 ? " image" : " images") << " written before stay\n";
}

// The exit status for a signal that ended the run, said on `err`.
int endedBySignal(int signal, const std::string& frame, long written, std::ostream& err) {
    err << "qm5host: SIG" << sigabbrev_np(signal) << " ended the run" << (frame.empty() ? "" : " at " + frame)
        << "; no image written" << (frame.empty() ? "" : " for it") << "\n";
    reportKept(written, err);
    return 128 + signal;
}

}  // namespace

int runAcquire(const AcquireOptions& options, std::ostream& out, std::ostream& err) {
    RunNames names;
    if (int status = checkRun(options, names, err)) return status;
    // From here to the last image in place, a signal cancels the run rather
    // than ending the process, so the module's Finish removes its temporary files.
    InterruptWatch interrupts;
    const std::filesystem::path firstScreenshot = names.screenshots ? names.screenshots->nameFor(1) : "";
    if (int status = setUpScreen(options.screen, options.window, firstScreenshot, err)) return status;
    WindowClosedAtTheEnd closeWindow;

    DeviceOptions devices = options.devices;
    devices.abandon = interruptRequested;
    if (!installDevices(devices, err)) return 1;
    if ((options.devices.settings.empty() || options.devices.installedSettings) &&
        options.device == DeviceChoice::OverlayOnly)
        win16::mci::removeDeviceType("vorqm5");

    ModuleHandle module(options.module);
    FARPROC entry = entryPointOf(module, err);
    if (!entry) return 1;

    // A camera streams once for the whole series, however long its interval.
    std::optional<KeptVideoSourcesHold> holdSource;
    if (options.count > 1) holdSource.emplace();
    ClipClock clip;
    const std::string clipDevice = options.device == DeviceChoice::OverlayOnly ? "overlay" : "vorqm5";
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.everySeconds));
    Clock::time_point started;
    long written = 0;
    for (long number = 1; number <= options.count; ++number) {
        const std::string frame = frameOf(number, options.count);
        if (number > 1) {
            // The interval runs from the start before; one that has passed starts the next at once.
            if (!sleepUnlessInterrupted(started + interval)) return endedBySignal(interruptSignal(), frame, written, err);
            // Each acquisition waits for its source within a timeout of its own.
            beginVideoWaiting(interruptRequested);
        }
        started = Clock::now();
        clip.applyToDrivers(clipDevice);
        if (!frame.empty()) err << "qm5host: " << frame << "\n";

        const std::filesystem::path screenshot = names.screenshots ? names.screenshots->nameFor(number) : "";
        Acquired acquired = acquireOnce(entry, options, screenshot, err);
        const AcquisitionOutcome& outcome = acquired.outcome;
        if (outcome.image) clip.played(acquired.clipSeconds);
        // The window is gone before the last image is written, as a person expects it to.
        if (number == options.count) win16::display::closeWindow();

        out << "result: " << outcome.result << "\n";
        if (int signal = interruptSignal()) {
            if (!outcome.image) reportStop(outcome, err);
            return endedBySignal(signal, frame, written, err);
        }
        auto failed = [&](const std::string& why) {
            err << "qm5host: " << why << (frame.empty() ? "" : " at " + frame) << "\n";
            reportKept(written, err);
            return 1;
        };
        if (!outcome.image) {
            reportStop(outcome, err);
            return failed("no image written");
        }
        // The run fails without its screenshot, and a failed run leaves no image:
        // whatever was at the output before stays.
        if (acquired.screenshotMissing) return failed("no image written, as the screenshot is missing");
        const std::filesystem::path output = names.images.nameFor(number);
        std::string why;
        const ImageWriteOptions writing{options.pngLevel, options.sync};
        if (!writeImage(*outcome.image, output, &why, writing, interruptRequested)) {
            if (int signal = interruptSignal()) return endedBySignal(signal, frame, written, err);
            err << "qm5host: " << why << "\n";
            return failed("no image written");
        }
        ++written;
        if (number == options.count) interrupts.keepToTheEnd();
        // Each file is reported as it is in place, for whoever reads the run's output as it goes.
        out << "wrote " << qm5::quotedName(output.string()) << " (" << outcome.image->width << " x "
            << outcome.image->height << ")\n"
            << std::flush;
    }
    return 0;
}

}  // namespace qm5host
