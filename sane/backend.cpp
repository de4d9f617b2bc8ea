// The SANE entry points. Each device is one acquisition module, driven as
// qm5host drives it: the whole acquisition (Prepare, Start, Continue until the
// image is complete, Finish) runs before the first byte is read, so a frame is
// either delivered complete or not at all. The frame is then cut to the scan
// area and, in grey, reduced to one sample.
//
// Where the dialog is pressed here (press-ok, press-cancel, a preview) that
// acquisition runs inside sane_start. Where a person answers it in a window,
// sane_start returns once the window is open, with the frame's parameters
// known from its source's size, and the acquisition runs on a thread of the
// scan (scan_thread.h) while the front end draws and answers its own user;
// the first sane_read waits for it, or in non-blocking mode answers no data
// until the handle's descriptor says it has ended. What failed after
// sane_start returned is answered by that read.
//
// Signals are the front end's: nothing here installs a handler. sane_cancel,
// which front ends call from theirs, only raises the handle's atomic flag and
// writes to its descriptor; the module's next abortProc answers true, a
// capture dialog waiting in a window gets Cancel, and every read after it
// answers SANE_STATUS_CANCELLED.
//
// Each entry point begins with the same ladder: initialised? handle known?
// arguments in range? busy? Each refusal says why at SANE_DEBUG_QM5=1.
//
// Nothing here calls a plain sane_* name: inside a process that has libsane,
// those are libsane's own.
#include <sane/sane.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "backend_config.h"
#include "camera_options.h"
#include "debug.h"
#include "dialog_window.h"
#include "drivers/cameras.h"
#include "drivers/drivers.h"
#include "drivers/source_text.h"
#include "frame_shape.h"
#include "handle_table.h"
#include "option_table.h"
#include "own_installation.h"
#include "probed_sizes.h"
#include "plugin_folders.h"
#include "ready_signal.h"
#include "scan_thread.h"
#include "qm5/zeroed_bytes.h"
#include "qm5host/acquisition.h"
#include "qm5host/clip_clock.h"
#include "qm5host/headless_dialog.h"
#include "qm5host/module_loader.h"
#include "source_offer.h"
#include "video_source.h"
#include "win16/automation.h"
#include "win16/mci_driver.h"
#include "qm5/quoted_name.h"

#define QM5_EXPORT extern "C" __attribute__((visibility("default")))

namespace qm5sane {

namespace {

// The board's frame, for when its driver cannot be asked.
constexpr FrameSize kBoardFrame{768, 576};
constexpr const char* kVendor = "Vorrel";
// More open at once than any front end asks for.
constexpr size_t kMostOpenHandles = 16;

// What an acquisition gave: a status, and the frame when it is GOOD.
struct Capture {
    SANE_Status status = SANE_STATUS_IO_ERROR;
    std::optional<qm5host::RgbImage> image;
};

struct Handle {
    ModuleEntry module;
    std::unique_ptr<qm5host::ModuleHandle> loaded;
    FARPROC entry{};
    OptionTable options;

    ColourMode mode = ColourMode::Color;
    SANE_Int resolution = kDefaultResolution;
    bool preview = false;
    std::unique_ptr<SourceOffer> offer;
    std::string videoSource = kDefaultLabel;  // the label chosen
    std::string videoSourceText;              // typed, over the label while not empty
    SourceChoice source;                      // what either names
    std::unique_ptr<CameraOptions> camera;    // the controls of the camera it names, when it names one
    std::string device = "vorqm5";
    std::string dialog = "press-ok";
    FrameSize frame = kBoardFrame;  // of the next frame from this source
    SourceWaits waits;              // of the looks at the source and the scan after them
    ProbedSizes probed;             // of the sources looked at
    qm5host::ClipClock clip;        // where the next scan of a file starts
    ScanArea area{0, 0, kBoardFrame.width, kBoardFrame.height};

    // A scan runs from a successful sane_start to sane_cancel.
    bool capturing = false;  // inside sane_start
    bool frameReady = false;
    SANE_Parameters delivered{};  // announced by sane_start, and then read
    qm5::Bytes bytes;
    size_t readOffset = 0;
    bool nonBlocking = false;
    std::atomic<bool> cancelled{false};
    ReadySignal ready;
    // A scan answered in a window whose frame is not taken yet. Until its
    // thread has ended, the thread owns the platform and `captured`; it is
    // destroyed (joined) before everything it uses.
    Capture captured;
    std::unique_ptr<ScanThread> scan;
};
static_assert(std::atomic<bool>::is_always_lock_free, "sane_cancel sets the flag from a signal handler");

bool initialised = false;
// Read at sane_init: what every device offers as its video sources.
BackendConfig backendConfig;
// Never destroyed: the modules stay loaded from sane_init to sane_exit, and a
// front end that exits without sane_exit must not have them freed after the
// platform's own tables are gone.
std::vector<ModuleEntry>& modules = *new std::vector<ModuleEntry>;
std::vector<std::unique_ptr<SANE_Device>> deviceRecords;
std::vector<std::string> models;
std::vector<const SANE_Device*> deviceList;
HandleTable<Handle, kMostOpenHandles> handles;
// The handle whose scan thread may be using the platform, which is one for
// the process: other handles wait for it to end before they touch it.
Handle* platformUser = nullptr;

constexpr const char* kNotInitialised = "the backend is not initialised (sane_init has not run, or sane_exit has)";
constexpr const char* kUnknownHandle = "the handle is not one this backend opened, or it was closed";

// Joins the scan's thread, whatever became of it.
void endScan(Handle& h) {
    h.scan.reset();
    h.captured = {};
    if (platformUser == &h) platformUser = nullptr;
}

// A cancel raised from a signal handler ends the scan here, where freeing and
// waiting are allowed: a dialog in a window has been given Cancel, and its
// thread ends with the window closed.
void settle(Handle& h) {
    if (!h.cancelled || (!h.frameReady && !h.scan)) return;
    endScan(h);
    h.frameReady = false;
    h.bytes = {};
}

bool inScan(const Handle& h) { return (h.frameReady || h.scan) && !h.cancelled; }

// Another handle's scan thread is still at work on the platform.
bool platformBusy(const Handle* asking) {
    return platformUser && platformUser != asking && platformUser->scan && !platformUser->scan->ended();
}

// A person answers the dialog in a desktop window, rather than it being pressed here.
bool waitsForPerson(const Handle& h) { return h.dialog == "window" && !h.preview; }

// The refusal for a call before sane_init or with a stranger's handle; null
// when the call may go on.
Handle* checked(SANE_Handle handle, const char* entry, SANE_Status& refusal) {
    if (!initialised) {
        refusal = refuse(SANE_STATUS_INVAL, std::string(entry) + ": " + kNotInitialised);
        return nullptr;
    }
    Handle* h = handles.find(handle);
    if (!h) {
        refusal = refuse(SANE_STATUS_INVAL, std::string(entry) + ": " + kUnknownHandle);
        return nullptr;
    }
    settle(*h);
    return h;
}

// The fixed options, then the camera's.
SANE_Int optionCount(const Handle& h) { return OptTotal + (h.camera ? h.camera->count() : 0); }

const SANE_Option_Descriptor& descriptorOf(const Handle& h, SANE_Int option) {
    return option < OptTotal ? h.options[option] : (*h.camera)[option - OptTotal];
}

std::string noSuchOption(const Handle& h, SANE_Int option) {
    return "there is no option " + std::to_string(option) + "; options run from 0 to " +
           std::to_string(optionCount(h) - 1);
}

// The menu title without its dots and without the vendor, which front ends
// show before the model themselves.
std::string modelOf(std::string title) {
    while (!title.empty() && (title.back() == '.' || title.back() == ' ')) title.pop_back();
    const std::string vendorFirst = std::string(kVendor) + " ";
    if (title.size() > vendorFirst.size() && strncasecmp(title.c_str(), vendorFirst.c_str(), vendorFirst.size()) == 0)
        title.erase(0, title.find_first_not_of(' ', vendorFirst.size()));
    return title;
}

SANE_Parameters nextParameters(const Handle& h) { return parametersFor(h.area, h.mode); }

bool sameParameters(const SANE_Parameters& a, const SANE_Parameters& b) {
    return a.format == b.format && a.pixels_per_line == b.pixels_per_line && a.lines == b.lines &&
           a.bytes_per_line == b.bytes_per_line && a.depth == b.depth;
}

// The frame size of a source looked at before through the device, else what
// looking at it now finds.
std::optional<FrameSize> frameSizeOf(Handle& h, const SourceChoice& choice, const std::string& device,
                                     std::string& why) {
    if (auto kept = h.probed.find(choice, device)) return kept;
    std::optional<FrameSize> size = probeFrameSize(choice, device, h.waits, why);
    if (size) h.probed.remember(choice, device, *size);
    return size;
}

// The scan area follows the frame when its size changes.
void takeFrameSize(Handle& h, FrameSize size) {
    if (size == h.frame) return;
    h.area = fitArea(h.area, h.frame, size);
    h.frame = size;
    h.options.setFrameSize(size.width, size.height);
}

// Copies a string option's value, cut to fit the front end's buffer.
void copyString(void* value, const std::string& text, SANE_Int size) {
    char* out = static_cast<char*>(value);
    size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

SANE_Word* cornerOf(Handle& h, SANE_Int option) {
    switch (option) {
    case OptTlX: return &h.area.tlX;
    case OptTlY: return &h.area.tlY;
    case OptBrX: return &h.area.brX;
    case OptBrY: return &h.area.brY;
    }
    return nullptr;
}

void getValue(Handle& h, SANE_Int option, void* value) {
    if (option >= OptTotal) return h.camera->get(option - OptTotal, value);
    const SANE_Int size = h.options[option].size;
    auto* word = static_cast<SANE_Word*>(value);
    switch (option) {
    case OptCount: *word = optionCount(h); break;
    case OptMode: copyString(value, h.mode == ColourMode::Gray ? kGray : kColor, size); break;
    case OptResolution: *word = h.resolution; break;
    case OptPreview: *word = h.preview ? SANE_TRUE : SANE_FALSE; break;
    case OptTlX:
    case OptTlY:
    case OptBrX:
    case OptBrY: *word = *cornerOf(h, option); break;
    case OptVideoSource: copyString(value, h.videoSource, size); break;
    case OptVideoSourceText: copyString(value, h.videoSourceText, size); break;
    case OptDevice: copyString(value, h.device, size); break;
    case OptDialog: copyString(value, h.dialog, size); break;
    }
}

// The camera options follow the source: those of the camera it names (the
// driver settings' source for "default"), kept as the client set them while
// it names the same camera (`same`, and `choice` takes what was set); none for
// a source that is no camera.
std::unique_ptr<CameraOptions> cameraOptionsFor(const Handle& h, SourceChoice& choice, const std::string& device,
                                                bool& same) {
    SettingsSource settings = settingsSourceOf(device);
    const std::string camera = choice.text.empty()
                                   ? cameraOfSource(settings.text, drivers::SourceTrust::NamedBy::Administrator)
                                   : cameraOfSource(choice.text, choice.trust.namedBy);
    same = h.camera && camera == h.camera->camera();
    choice.controls = same ? h.camera->chosen() : std::vector<ControlChoice>{};
    if (same || camera.empty()) return nullptr;
    std::string why;
    std::optional<std::vector<drivers::cameras::Control>> controls = drivers::cameras::cameraControls(camera, &why);
    if (!controls) {
        debug(1, "the camera's controls are not offered: " + why);
        return nullptr;
    }
    std::vector<std::string> taken;
    for (SANE_Int option = 0; option < OptTotal; ++option) taken.push_back(h.options[option].name);
    auto options = std::make_unique<CameraOptions>(camera, *controls, settings.controls, taken);
    debug(2, std::to_string(options->count() - 1) + " camera control(s) offered");
    return options;
}

// A new source, or the same through another device, is opened to learn its
// frame's size. A file or the pattern that cannot be shown is refused; a
// capture device may be away for now and is taken as given. A stream is not
// opened here at all: front ends set a text option at every keystroke and
// wait on each call, and a silent peer would hold each one for the source's
// timeout; its size comes with the scan's frame.
// `shown` is what the client chose, the label or its own text: a configured
// source's path or URL, with any credentials in it, is never its to read.
SANE_Status takeSource(Handle& h, SourceChoice choice, const std::string& device, const std::string& shown) {
    bool sameCamera = false;
    std::unique_ptr<CameraOptions> camera = cameraOptionsFor(h, choice, device, sameCamera);
    // As the open reads it: a camera may sit under any name.
    const drivers::SourceTextKind kind = drivers::classifySourceToOpen(choice.text, choice.trust.namedBy).kind;
    const bool mayBeAway = kind == drivers::SourceTextKind::Url || kind == drivers::SourceTextKind::CaptureDevice ||
                           kind == drivers::SourceTextKind::DeviceNode;
    std::string why = "a stream is not opened until a scan";
    std::optional<FrameSize> size = kind == drivers::SourceTextKind::Url ? h.probed.find(choice, device)
                                                                         : frameSizeOf(h, choice, device, why);
    if (!size && !mayBeAway)
        return refuse(SANE_STATUS_INVAL, "sane_control_option: " + qm5::quotedName(shown) + " cannot be shown: " + why);
    if (!size) debug(1, "the size of " + qm5::quotedName(shown) + " stays unknown until a frame is taken: " + why);
    if (!sameCamera) h.camera = std::move(camera);
    h.source = choice;
    h.device = device;
    if (size) takeFrameSize(h, *size);
    return SANE_STATUS_GOOD;
}

const std::string& shownSource(const Handle& h) {
    return h.videoSourceText.empty() ? h.videoSource : h.videoSourceText;
}

// A client's own text is checked against qm5.conf before anything is opened;
// empty goes back to the chosen label.
SANE_Status takeTypedSource(Handle& h, const std::string& text) {
    if (text.empty()) {
        SANE_Status status = takeSource(h, h.offer->chosen(h.videoSource), h.device, h.videoSource);
        if (status == SANE_STATUS_GOOD) h.videoSourceText.clear();
        return status;
    }
    SourceChoice choice;
    std::string why;
    if (!h.offer->typed(text, choice, why)) return refuse(SANE_STATUS_INVAL, "sane_control_option: " + why);
    SANE_Status status = takeSource(h, choice, h.device, text);
    if (status == SANE_STATUS_GOOD) h.videoSourceText = text;
    return status;
}

// `othersChanged`: setting this option changed another's value.
SANE_Status setValue(Handle& h, SANE_Int option, void* value, bool& inexact, bool& othersChanged) {
    if (option >= OptTotal) {
        std::string why;
        if (!h.camera->set(option - OptTotal, value, inexact, why))
            return refuse(SANE_STATUS_INVAL, "sane_control_option: " + why);
        h.source.controls = h.camera->chosen();
        return SANE_STATUS_GOOD;
    }
    const SANE_Option_Descriptor& d = h.options[option];
    if (d.type != SANE_TYPE_STRING) {
        SANE_Word word = *static_cast<SANE_Word*>(value);
        // Numbers always fit once moved; only a truth value can be neither.
        if (!constrainWord(d, word, inexact))
            return refuse(SANE_STATUS_INVAL, "sane_control_option: " + std::to_string(word) + " is not a value of " +
                                                 d.name + ", which is true (1) or false (0)");
        *static_cast<SANE_Word*>(value) = word;
        if (option == OptResolution) h.resolution = word;
        else if (option == OptPreview) {
            othersChanged = h.preview != (word == SANE_TRUE);
            h.preview = word == SANE_TRUE;
            h.options.setPreview(h.preview);
        }
        else *cornerOf(h, option) = word;
        return SANE_STATUS_GOOD;
    }
    // The front end's buffer holds at most the option's size.
    const char* text = static_cast<const char*>(value);
    const size_t size = size_t(d.size);
    if (strnlen(text, size) == size)
        return refuse(SANE_STATUS_INVAL, "sane_control_option: the value of " + std::string(d.name) +
                                             " is longer than its " + std::to_string(size - 1) + " characters");
    std::string chosen(text);
    if (!constrainString(d, chosen, inexact))
        return refuse(SANE_STATUS_INVAL,
                      "sane_control_option: " + qm5::inQuotes(text) + " is not a value of " + d.name);
    SANE_Status status = SANE_STATUS_GOOD;
    switch (option) {
    case OptMode: h.mode = chosen == kGray ? ColourMode::Gray : ColourMode::Color; break;
    case OptVideoSource:
        status = takeSource(h, h.offer->chosen(chosen), h.device, chosen);
        if (status != SANE_STATUS_GOOD) break;
        h.videoSource = chosen;
        othersChanged = !h.videoSourceText.empty();
        h.videoSourceText.clear();
        break;
    case OptVideoSourceText: status = takeTypedSource(h, chosen); break;
    case OptDevice: status = takeSource(h, h.source, chosen, shownSource(h)); break;
    case OptDialog: h.dialog = chosen; break;
    }
    if (status == SANE_STATUS_GOOD && inexact) copyString(value, chosen, d.size);
    return status;
}

// The acquisition, on whichever thread the scan runs; `entry` names the call
// that answers for it. The frame is taken by takeCapture.
Capture captureFrame(Handle& h, const std::string& entry) {
    auto failed = [](SANE_Status status) { return Capture{status, std::nullopt}; };
    qm5::RecycledBlocks recycled;
    std::ostringstream notes;
    auto cancelled = [&h] { return h.cancelled.load(); };
    if (!installDevicesFor(h.source, h.device, notes, cancelled, h.waits.before()))
        return failed(refuse(SANE_STATUS_IO_ERROR, entry + ": the MCI devices cannot be set up: " + notes.str()));
    h.clip.applyToDrivers(h.device);

    // The module's warning boxes are what a person at the image editor would read.
    win16::automation::echoMessageBoxesTo(
        [](const std::string& caption, const std::string& text) { debug(1, caption + ": " + text); });
    qm5host::AcquisitionOutcome outcome;
    {
        // A person presses the buttons of a window; otherwise they are pressed here.
        const bool waitForPerson = waitsForPerson(h);
        std::optional<qm5host::HeadlessDialog> dialog;
        if (!waitForPerson)
            dialog.emplace(h.dialog == "press-cancel" && !h.preview ? qm5host::DialogPress::Cancel
                                                                    : qm5host::DialogPress::Ok,
                           std::filesystem::path{}, notes, cancelled);
        HWND cancelledDialog = 0;
        if (waitForPerson)
            win16::automation::setIdleHook([&h, &cancelledDialog](HWND window) {
                if (!h.cancelled || window == cancelledDialog) return;
                cancelledDialog = window;
                win16::automation::postDialogCommand(window, IDCANCEL);
            });
        qm5host::AcquisitionOptions run;
        run.abort = cancelled;
        const auto began = std::chrono::steady_clock::now();
        outcome = qm5host::runAcquisition(h.entry, run);
        h.waits.ended(videoWaitingSpent(), outcome.image.has_value());
        // A window's dialog runs on the real clock, a headless one on its own.
        if (outcome.image)
            h.clip.played(dialog ? dialog->videoShownMs() / 1000.0
                                 : std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        if (waitForPerson) win16::automation::setIdleHook({});
    }
    win16::mci::closeAllDevices();
    win16::automation::echoMessageBoxesTo({});
    win16::automation::setMessageBoxEcho(false);
    if (!notes.str().empty()) debug(2, notes.str());

    if (h.cancelled) return failed(refuse(SANE_STATUS_CANCELLED, entry + ": cancelled by sane_cancel"));
    if (outcome.image) {
        debug(2, "frame of " + std::to_string(outcome.image->width) + " x " + std::to_string(outcome.image->height) +
                     " after " + std::to_string(outcome.continueCalls) + " Continue calls");
        return Capture{SANE_STATUS_GOOD, std::move(outcome.image)};
    }
    if (!outcome.refusal.empty()) return failed(refuse(SANE_STATUS_IO_ERROR, entry + ": " + outcome.refusal));
    const bool inCapture = outcome.stage == qm5host::AcquisitionStage::Start ||
                           outcome.stage == qm5host::AcquisitionStage::Continue;
    if (outcome.result == 1 && inCapture)
        return failed(refuse(SANE_STATUS_CANCELLED, entry + ": the capture was cancelled (result 1)"));
    const char* stage = outcome.stage == qm5host::AcquisitionStage::Prepare ? "Prepare"
                        : outcome.stage == qm5host::AcquisitionStage::Start ? "Start"
                                                                             : "Continue";
    return failed(refuse(SANE_STATUS_IO_ERROR,
                         entry + ": " + std::string(stage) + " answered " + std::to_string(outcome.result)));
}

Capture guardedCapture(Handle& h, const std::string& entry) {
    try {
        return captureFrame(h, entry);
    } catch (const std::exception& error) {
        return {refuse(SANE_STATUS_IO_ERROR, entry + ": the acquisition failed: " + error.what()), std::nullopt};
    }
}

// The frame of a capture becomes the scan's, cut and shaped, on the front
// end's thread. `announced`: sane_start has told the front end the parameters
// already, and a frame of another size is refused rather than read as bytes
// that do not match them; the next scan announces its size.
SANE_Status takeCapture(Handle& h, Capture capture, bool announced, const std::string& entry) {
    if (capture.status != SANE_STATUS_GOOD) return capture.status;
    qm5host::RgbImage& image = *capture.image;
    const FrameSize size{image.width, image.height};
    const FrameSize expected = h.frame;
    takeFrameSize(h, size);
    h.probed.remember(h.source, h.device, size);
    if (announced && !(size == expected))
        return refuse(SANE_STATUS_IO_ERROR, entry + ": the frame is " + std::to_string(size.width) + " x " +
                                                std::to_string(size.height) + " pixels, not the " +
                                                std::to_string(expected.width) + " x " +
                                                std::to_string(expected.height) + " that sane_start announced");
    h.delivered = nextParameters(h);
    h.bytes = shapeFrame(std::move(image), h.area, h.mode);
    h.frameReady = true;
    return SANE_STATUS_GOOD;
}

// Starts a scan whose dialog a person answers in a window: the window opens
// and the acquisition runs on the scan's own thread; false when no window
// can open, with the reason.
bool startWindowScan(Handle& h, std::string& whyNoWindow) {
    h.scan = std::make_unique<ScanThread>();
    platformUser = &h;
    const bool began = h.scan->start([&h, &whyNoWindow](const ScanThread::Began& opened) {
        {
            DialogWindow window;
            if (!window.open(whyNoWindow)) return;
            opened(true);
            h.captured = guardedCapture(h, "sane_read");
        }
        h.ready.raise();
    });
    if (!began) endScan(h);
    return began;
}

}  // namespace

}  // namespace qm5sane

using namespace qm5sane;

QM5_EXPORT SANE_Status sane_qm5_init(SANE_Int* version_code, SANE_Auth_Callback) {
    initDebug();
    if (version_code) *version_code = SANE_VERSION_CODE(SANE_CURRENT_MAJOR, SANE_CURRENT_MINOR, 1);
    sendDriverReportsToDebug();
    // The front end's process is not ours: its toolkit may hold fontconfig too.
    win16::automation::setFontsGuestOfProcess(true);
    // Nothing shows the headless screen; a dialog in a window has it drawn again.
    win16::automation::setScreenWatched(false);
    try {
        modules = findModules();
    } catch (const std::exception& error) {
        debug(1, std::string("cannot look for modules: ") + error.what());
        modules.clear();
    }
    debug(2, std::to_string(modules.size()) + " acquisition module(s)");
    backendConfig = loadBackendConfig();
    initialised = true;
    return SANE_STATUS_GOOD;
}

QM5_EXPORT void sane_qm5_exit(void) {
    if (!initialised) {
        refuse(SANE_STATUS_INVAL, std::string("sane_exit: ") + kNotInitialised);
        return;
    }
    initialised = false;
    // A dialog still waiting in a window is cancelled, and its window closes.
    if (platformUser) {
        platformUser->cancelled = true;
        endScan(*platformUser);
    }
    handles.clear();
    // A source kept open for a scan straight after the last one goes with the backend's use.
    releaseKeptVideoSources();
    deviceList.clear();
    deviceRecords.clear();
    models.clear();
    modules.clear();
    backendConfig = {};
    sendDriverReportsToStandardError();
    // The front end's toolkit holds fontconfig too and may end it after us.
    win16::automation::releaseFonts();
}

QM5_EXPORT SANE_Status sane_qm5_get_devices(const SANE_Device*** device_list, SANE_Bool) {
    if (!initialised) return refuse(SANE_STATUS_INVAL, std::string("sane_get_devices: ") + kNotInitialised);
    if (!device_list) return refuse(SANE_STATUS_INVAL, "sane_get_devices: no place for the list");
    deviceList.clear();
    deviceRecords.clear();
    models.clear();
    models.reserve(modules.size());
    for (const auto& m : modules) {
        models.push_back(modelOf(m.title));
        auto record = std::make_unique<SANE_Device>();
        record->name = m.name.c_str();
        record->vendor = kVendor;
        record->model = models.back().c_str();
        record->type = "frame grabber";
        deviceList.push_back(record.get());
        deviceRecords.push_back(std::move(record));
    }
    deviceList.push_back(nullptr);
    *device_list = deviceList.data();
    return SANE_STATUS_GOOD;
}

QM5_EXPORT SANE_Status sane_qm5_open(SANE_String_Const name, SANE_Handle* handle) {
    if (!initialised) return refuse(SANE_STATUS_INVAL, std::string("sane_open: ") + kNotInitialised);
    if (!handle) return refuse(SANE_STATUS_INVAL, "sane_open: no place for the handle");
    *handle = nullptr;
    if (modules.empty()) return refuse(SANE_STATUS_INVAL, "sane_open: no acquisition module was found");
    if (platformBusy(nullptr))
        return refuse(SANE_STATUS_DEVICE_BUSY, "sane_open: a capture dialog is open; open the device once it has ended");
    auto it = (!name || !*name) ? modules.begin()
                                : std::find_if(modules.begin(), modules.end(),
                                               [&](const ModuleEntry& m) { return m.name == name; });
    if (it == modules.end()) return refuse(SANE_STATUS_INVAL, std::string("sane_open: no device is named ") + name);
    try {
        auto h = std::make_unique<Handle>();
        h->module = *it;
        h->loaded = std::make_unique<qm5host::ModuleHandle>(it->path);
        std::ostringstream why;
        h->entry = qm5host::entryPointOf(*h->loaded, why);
        if (!h->entry) return refuse(SANE_STATUS_IO_ERROR, "sane_open: " + why.str());
        h->options.setFrameSize(h->frame.width, h->frame.height);
        h->offer = std::make_unique<SourceOffer>(
            backendConfig, backendConfig.cameras ? drivers::cameras::capturingCameras() : std::vector<std::string>{});
        h->options.offerSources(h->offer->labels(), h->offer->freeText());
        h->source = h->offer->chosen(kDefaultLabel);
        bool sameCamera = false;
        h->camera = cameraOptionsFor(*h, h->source, h->device, sameCamera);
        h->dialog = backendConfig.dialog;
        std::string probeWhy;
        if (auto size = frameSizeOf(*h, h->source, h->device, probeWhy)) takeFrameSize(*h, *size);
        else debug(1, "sane_open: the board's frame size is assumed: " + probeWhy);
        Handle* added = handles.add(std::move(h));
        if (!added)
            return refuse(SANE_STATUS_NO_MEM,
                          "sane_open: " + std::to_string(kMostOpenHandles) + " devices are open already");
        *handle = added;
    } catch (const std::exception& error) {
        return refuse(SANE_STATUS_NO_MEM, "sane_open: cannot open " + it->name + ": " + error.what());
    }
    return SANE_STATUS_GOOD;
}

QM5_EXPORT void sane_qm5_close(SANE_Handle handle) {
    SANE_Status refusal;
    Handle* h = checked(handle, "sane_close", refusal);
    if (!h) return;
    // A dialog still waiting in a window is cancelled, and its window closes;
    // another device's scan is waited for, since the module unloads through
    // the platform it is using.
    if (h->scan) {
        h->cancelled = true;
        endScan(*h);
    } else if (platformBusy(h)) {
        platformUser->scan->join();
    }
    handles.remove(handle);
}

QM5_EXPORT const SANE_Option_Descriptor* sane_qm5_get_option_descriptor(SANE_Handle handle, SANE_Int option) {
    SANE_Status refusal;
    Handle* h = checked(handle, "sane_get_option_descriptor", refusal);
    if (!h) return nullptr;
    if (option < 0 || option >= optionCount(*h)) {
        refuse(SANE_STATUS_INVAL, "sane_get_option_descriptor: " + noSuchOption(*h, option));
        return nullptr;
    }
    return &descriptorOf(*h, option);
}

QM5_EXPORT SANE_Status sane_qm5_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                               void* value, SANE_Int* info) {
    if (info) *info = 0;
    SANE_Status refusal;
    Handle* h = checked(handle, "sane_control_option", refusal);
    if (!h) return refusal;
    if (option < 0 || option >= optionCount(*h))
        return refuse(SANE_STATUS_INVAL, "sane_control_option: " + noSuchOption(*h, option));
    const SANE_Option_Descriptor& d = descriptorOf(*h, option);
    if (d.type == SANE_TYPE_GROUP)
        return refuse(SANE_STATUS_INVAL, "sane_control_option: option " + std::to_string(option) +
                                             " is the group " + d.title + ", which has no value");
    if (action == SANE_ACTION_GET_VALUE) {
        if (!value) return refuse(SANE_STATUS_INVAL, "sane_control_option: no place for the value");
        getValue(*h, option, value);
        return SANE_STATUS_GOOD;
    }
    if (action != SANE_ACTION_SET_VALUE)
        return refuse(SANE_STATUS_INVAL,
                      "sane_control_option: options are only read and set here, not set automatically");
    if (!SANE_OPTION_IS_SETTABLE(d.cap))
        return refuse(SANE_STATUS_INVAL, "sane_control_option: " + std::string(d.title) + " is read only");
    if (!SANE_OPTION_IS_ACTIVE(d.cap))
        return refuse(SANE_STATUS_INVAL, "sane_control_option: " + std::string(d.name) + " is inactive" +
                                             (option == OptVideoSourceText ? ": qm5.conf allows no free text" : ""));
    if (!value) return refuse(SANE_STATUS_INVAL, "sane_control_option: no value given for " + std::string(d.name));
    if (h->capturing || inScan(*h))
        return refuse(SANE_STATUS_DEVICE_BUSY,
                      "sane_control_option: " + std::string(d.name) + " cannot change during a scan");
    // A source set is looked at through the platform, which a scan's thread holds.
    if (platformBusy(h))
        return refuse(SANE_STATUS_DEVICE_BUSY,
                      "sane_control_option: " + std::string(d.name) + " cannot change while a capture dialog is open");

    const SANE_Parameters before = nextParameters(*h);
    const FrameSize frameBefore = h->frame;
    const CameraOptions* cameraBefore = h->camera.get();
    bool inexact = false, othersChanged = false;
    SANE_Status status = setValue(*h, option, value, inexact, othersChanged);
    if (status != SANE_STATUS_GOOD) return status;
    if (info) {
        if (inexact) *info |= SANE_INFO_INEXACT;
        if (!(h->frame == frameBefore) || othersChanged || h->camera.get() != cameraBefore)
            *info |= SANE_INFO_RELOAD_OPTIONS;
        if (!sameParameters(before, nextParameters(*h))) *info |= SANE_INFO_RELOAD_PARAMS;
    }
    return SANE_STATUS_GOOD;
}

QM5_EXPORT SANE_Status sane_qm5_get_parameters(SANE_Handle handle, SANE_Parameters* params) {
    SANE_Status refusal;
    Handle* h = checked(handle, "sane_get_parameters", refusal);
    if (!h) return refusal;
    if (!params) return refuse(SANE_STATUS_INVAL, "sane_get_parameters: no place for the parameters");
    *params = inScan(*h) ? h->delivered : nextParameters(*h);
    return SANE_STATUS_GOOD;
}

QM5_EXPORT SANE_Status sane_qm5_start(SANE_Handle handle) {
    SANE_Status refusal;
    Handle* h = checked(handle, "sane_start", refusal);
    if (!h) return refusal;
    if (h->capturing || (h->scan && !h->scan->ended()))
        return refuse(SANE_STATUS_DEVICE_BUSY, "sane_start: a capture is running");
    if (h->scan) return refuse(SANE_STATUS_DEVICE_BUSY, "sane_start: the last frame has not been read");
    if (inScan(*h) && h->readOffset < h->bytes.size())
        return refuse(SANE_STATUS_DEVICE_BUSY, "sane_start: the last frame has not been read to its end");
    const SANE_Parameters next = nextParameters(*h);
    if (next.pixels_per_line == 0 || next.lines == 0)
        return refuse(SANE_STATUS_INVAL, "sane_start: the scan area is empty (" + std::to_string(next.pixels_per_line) +
                                             " x " + std::to_string(next.lines) + " pixels)");
    if (platformBusy(h))
        return refuse(SANE_STATUS_DEVICE_BUSY, "sane_start: another device's capture dialog is open");
    if (!h->ready.valid())
        return refuse(SANE_STATUS_NO_MEM, "sane_start: the process has no descriptor left for the scan");
    endScan(*h);
    h->frameReady = false;
    h->bytes = {};
    h->readOffset = 0;
    h->nonBlocking = false;
    h->ready.clear();
    h->cancelled = false;
    if (waitsForPerson(*h)) {
        // The person's answer comes to the first read; the frame's size is the source's.
        h->delivered = next;
        std::string whyNoWindow;
        bool began = false;
        try {
            began = startWindowScan(*h, whyNoWindow);
        } catch (const std::exception& error) {
            endScan(*h);
            return refuse(SANE_STATUS_NO_MEM, std::string("sane_start: the scan cannot begin: ") + error.what());
        }
        if (!began)
            return refuse(SANE_STATUS_UNSUPPORTED,
                          "sane_start: the capture dialog cannot wait for the user in a window: " + whyNoWindow);
        return SANE_STATUS_GOOD;
    }
    h->capturing = true;
    SANE_Status status = takeCapture(*h, guardedCapture(*h, "sane_start"), false, "sane_start");
    h->capturing = false;
    if (status != SANE_STATUS_GOOD) {
        h->frameReady = false;
        h->bytes = {};
    }
    h->ready.raise();
    return status;
}

QM5_EXPORT SANE_Status sane_qm5_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length) {
    if (length) *length = 0;
    if (!initialised) return refuse(SANE_STATUS_INVAL, std::string("sane_read: ") + kNotInitialised);
    Handle* h = handles.find(handle);
    if (!h) return refuse(SANE_STATUS_INVAL, std::string("sane_read: ") + kUnknownHandle);
    if (!data || !length || max_length < 0)
        return refuse(SANE_STATUS_INVAL, "sane_read: no buffer, no place for the length, or a negative length");
    if (h->scan && !h->cancelled) {
        if (!h->scan->ended() && h->nonBlocking) return SANE_STATUS_GOOD;
        h->scan->join();
        if (!h->cancelled) {
            Capture capture = std::move(h->captured);
            endScan(*h);
            if (SANE_Status status = takeCapture(*h, std::move(capture), true, "sane_read"); status != SANE_STATUS_GOOD)
                return status;
        }
    }
    if (h->cancelled) {
        settle(*h);
        return refuse(SANE_STATUS_CANCELLED, "sane_read: the scan was cancelled");
    }
    if (!h->frameReady) return refuse(SANE_STATUS_INVAL, "sane_read: no frame; sane_start has not delivered one");
    if (h->readOffset >= h->bytes.size()) return SANE_STATUS_EOF;
    const size_t n = std::min(h->bytes.size() - h->readOffset, size_t(max_length));
    std::memcpy(data, h->bytes.data() + h->readOffset, n);
    h->readOffset += n;
    *length = SANE_Int(n);
    return SANE_STATUS_GOOD;
}

QM5_EXPORT void sane_qm5_cancel(SANE_Handle handle) {
    // Also called from front ends' signal handlers: a lookup in atomic slots,
    // a flag and a write(), nothing else.
    if (Handle* h = handles.find(handle)) {
        h->cancelled.store(true);
        h->ready.raise();
    }
}

QM5_EXPORT SANE_Status sane_qm5_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking) {
    SANE_Status refusal;
    Handle* h = checked(handle, "sane_set_io_mode", refusal);
    if (!h) return refusal;
    if (!inScan(*h)) return refuse(SANE_STATUS_INVAL, "sane_set_io_mode: no scan is running; sane_start comes first");
    h->nonBlocking = non_blocking == SANE_TRUE;
    return SANE_STATUS_GOOD;
}

QM5_EXPORT SANE_Status sane_qm5_get_select_fd(SANE_Handle handle, SANE_Int* fd) {
    SANE_Status refusal;
    Handle* h = checked(handle, "sane_get_select_fd", refusal);
    if (!h) return refusal;
    if (!fd) return refuse(SANE_STATUS_INVAL, "sane_get_select_fd: no place for the descriptor");
    if (!inScan(*h))
        return refuse(SANE_STATUS_INVAL, "sane_get_select_fd: no scan is running; sane_start comes first");
    *fd = h->ready.descriptor();
    return SANE_STATUS_GOOD;
}
