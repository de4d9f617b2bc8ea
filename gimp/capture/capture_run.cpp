#include "capture_run.h"

#include <iostream>
#include <optional>
#include <sstream>

#include "drivers/drivers.h"
#include "offered_modules.h"
#include "qm5/zeroed_bytes.h"
#include "qm5host/devices.h"
#include "qm5host/headless_dialog.h"
#include "qm5host/host_session.h"
#include "qm5host/module_loader.h"
#include "win16/automation.h"
#include "win16/display.h"
#include "win16/mci_driver.h"

namespace qm5gimp {

namespace {

// What the desktop shows for the window, and what a person or a test finds it by.
constexpr const char* kWindowTitle = "QM5 Capture";

RunOutcome failed(std::string reason) { return {RunEnd::Failed, std::move(reason)}; }

// The screen for the run: the desktop window, or the headless screen that
// nobody sees and so nothing is drawn on.
class RunScreen {
public:
    bool open(DialogShown dialog, std::string& why) {
        if (dialog == DialogShown::Headless) {
            win16::automation::setScreenWatched(false);
            return true;
        }
        opened_ = win16::display::openWindow(kWindowTitle, &why, win16::display::WindowScreen::DesktopSize);
        if (!opened_) why = "the capture dialog needs a display: " + why;
        return opened_;
    }
    ~RunScreen() {
        if (opened_) win16::display::closeWindow();
    }

private:
    bool opened_ = false;
};

// The module's boxes, in the words a reason quotes them in.
class BoxTexts {
public:
    BoxTexts() {
        win16::automation::echoMessageBoxesTo([this](const std::string& caption, const std::string& text) {
            std::string flat = text;
            for (char& c : flat)
                if (c == '\n') c = ' ';
            if (count_++ == 0) first_ = caption + ": " + flat;
        });
    }
    ~BoxTexts() { win16::automation::echoMessageBoxesTo({}); }
    // The first box says what went wrong; those after it are what followed from it.
    std::string quoted(const std::string& reason) const {
        if (count_ == 0) return reason;
        std::string more = count_ > 1 ? ", after " + std::to_string(count_ - 1) + " more boxes" : "";
        return first_ + " (" + reason + more + ")";
    }

private:
    std::string first_;
    int count_ = 0;
};

// What the board's driver says of its settings and of a source it cannot
// open, which says more than the module's box; on standard error again after.
class SettingsComplaints {
public:
    SettingsComplaints() {
        reportDriverSettingsTo([this](const std::string& line) {
            if (first_.empty()) first_ = line;
        });
    }
    ~SettingsComplaints() { reportDriverSettingsTo({}); }
    std::string before(const std::string& reason) const { return first_.empty() ? reason : first_ + "; " + reason; }

private:
    std::string first_;
};

std::string stageName(qm5host::AcquisitionStage stage) {
    switch (stage) {
    case qm5host::AcquisitionStage::Prepare: return "Prepare";
    case qm5host::AcquisitionStage::Start: return "Start";
    default: return "Continue";
    }
}

std::string withoutLastNewlines(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool installDevicesFor(const CaptureRequest& request, std::string& why) {
    std::ostringstream notes;
    qm5host::DeviceOptions devices;
    devices.settings = settingsFile(devices.installedSettings);
    devices.source = request.source;
    // Not a failure: the person running GIMP from a terminal reads it there.
    devices.warn = [](const std::string& line) { std::cerr << "qm5capture: " << line << "\n"; };
    if (!qm5host::installDevices(devices, notes)) {
        why = withoutLastNewlines("the MCI devices cannot be set up: " + notes.str());
        return false;
    }
    if (request.device == "overlay") win16::mci::removeDeviceType("vorqm5");
    return true;
}

}  // namespace

RunOutcome capture(const CaptureRequest& request, const qm5host::RowSink& rows) {
    if (request.device != "vorqm5" && request.device != "overlay")
        return failed("the MCI device must be vorqm5 or overlay, not \"" + request.device + "\"");
    // The board's frame, or its still, freed at its close is the block the next
    // open takes, as in qm5host: a large frame is not paged in twice.
    qm5::RecycledBlocks recycled;
    std::string why;
    RunScreen screen;
    if (!screen.open(request.dialog, why)) return failed(why);
    if (!installDevicesFor(request, why)) return failed(why);

    qm5host::ModuleHandle module(request.module);
    std::ostringstream err;
    FARPROC entry = qm5host::entryPointOf(module, err);
    if (!entry) return failed(withoutLastNewlines(err.str()));

    BoxTexts boxes;
    SettingsComplaints complaints;
    qm5host::AcquisitionOutcome outcome;
    {
        std::optional<qm5host::HeadlessDialog> dialog;
        if (request.dialog == DialogShown::Headless)
            dialog.emplace(qm5host::DialogPress::Ok, std::filesystem::path{}, err, std::function<bool()>{});
        qm5host::AcquisitionOptions run;
        run.progress = request.progress;
        run.rows = rows;
        outcome = qm5host::runAcquisition(entry, run);
    }
    win16::mci::closeAllDevices();

    if (outcome.stage == qm5host::AcquisitionStage::Done) return {RunEnd::Done, {}};
    const bool inCapture = outcome.stage == qm5host::AcquisitionStage::Start ||
                           outcome.stage == qm5host::AcquisitionStage::Continue;
    if (outcome.refusal.empty() && outcome.result == 1 && inCapture) return {RunEnd::Cancelled, {}};
    std::string reason = outcome.refusal.empty()
                             ? stageName(outcome.stage) + " answered " + std::to_string(outcome.result)
                             : outcome.refusal;
    return failed(complaints.before(boxes.quoted(reason)));
}

RunOutcome showAbout(const std::filesystem::path& file, DialogShown dialog) {
    std::string why;
    RunScreen screen;
    if (!screen.open(dialog, why)) return failed(why);
    qm5host::ModuleHandle module(file);
    std::ostringstream err;
    FARPROC entry = qm5host::entryPointOf(module, err);
    if (!entry) return failed(withoutLastNewlines(err.str()));
    qm5host::HostSession session(entry);

    // In a window the person closes the box; headless it is closed as Enter would.
    bool shown = dialog == DialogShown::Window;
    if (!shown) win16::automation::setIdleHook([&shown](HWND box) {
        if (shown) return;
        shown = true;
        win16::automation::postDialogCommand(box, IDOK);
    });
    const int16_t result = session.call(acquireSelectorAbout);
    win16::automation::setIdleHook({});
    if (result != 0) return failed("About answered " + std::to_string(result));
    if (!shown) return failed("the About box did not appear");
    return {RunEnd::Done, {}};
}

}  // namespace qm5gimp
