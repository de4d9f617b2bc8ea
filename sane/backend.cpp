// The SANE entry points. Each device is one acquisition module, driven as
// qm5host drives it: sane_start runs the whole acquisition (Prepare, Start,
// Continue until the image is complete, Finish) with the capture dialog
// headless, so the image is whole before the first sane_read, and a frame is
// either delivered complete or not at all. sane_cancel may be called from a
// signal handler, so it only raises a flag: the module's next abortProc answers
// true, and every read after it answers SANE_STATUS_CANCELLED.
//
// Nothing here calls a plain sane_* name: inside a process that has libsane,
// those are libsane's own.
#include <sane/sane.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "debug.h"
#include "plugin_folders.h"
#include "qm5host/acquisition.h"
#include "qm5host/devices.h"
#include "qm5host/headless_dialog.h"
#include "qm5host/module_loader.h"
#include "qm5host/rgb_image.h"
#include "win16/automation.h"
#include "win16/display.h"
#include "win16/mci_driver.h"

#define QM5_EXPORT extern "C" __attribute__((visibility("default")))

namespace qm5sane {

namespace {

// Before a frame has been taken its size is not known; this is the board's.
constexpr SANE_Int kUsualWidth = 768;
constexpr SANE_Int kUsualHeight = 576;
constexpr SANE_Int kSourceSize = 4096;
// The desktop window of `--dialog window`, named after what the person waits on.
constexpr const char* kWindowTitle = "QM5 Capture";

enum Option { OptCount, OptSource, OptDevice, OptDialog, OptTotal };

const SANE_String_Const kDevices[] = {"vorqm5", "overlay", nullptr};
const SANE_String_Const kDialogModes[] = {"press-ok", "press-cancel", "window", nullptr};

struct Handle {
    ModuleEntry module;
    std::unique_ptr<qm5host::ModuleHandle> loaded;
    FARPROC entry{};
    SANE_Option_Descriptor options[OptTotal] = {};
    char source[kSourceSize] = "pattern";
    // Until the front end sets the source, the settings file's (or the drivers' default) applies.
    bool sourceChosen = false;
    std::string device = "vorqm5";
    std::string dialog = "press-ok";

    std::optional<qm5host::RgbImage> image;
    size_t readOffset = 0;
    bool scanning = false;
    SANE_Int lastWidth = kUsualWidth;
    SANE_Int lastHeight = kUsualHeight;
    std::atomic<bool> cancelled{false};
};
static_assert(std::atomic<bool>::is_always_lock_free, "sane_cancel sets the flag from a signal handler");

std::vector<ModuleEntry> modules;
std::vector<std::unique_ptr<SANE_Device>> deviceRecords;
std::vector<const SANE_Device*> deviceList;
std::vector<std::unique_ptr<Handle>> handles;

void describeOptions(Handle& h) {
    SANE_Option_Descriptor& count = h.options[OptCount];
    // SANE gives option 0 the empty name.
    count.name = "";
    count.title = "Number of options";
    count.desc = "How many options this device has, this one included";
    count.type = SANE_TYPE_INT;
    count.size = sizeof(SANE_Int);
    count.cap = SANE_CAP_SOFT_DETECT;

    SANE_Option_Descriptor& source = h.options[OptSource];
    source.name = "source";
    source.title = "Video source";
    source.desc = "The video the board shows: \"pattern\" for its test pattern, a 24-bit BMP or PNG image, a video "
                  "file, a stream's URL, or a capture device (/dev/video0, v4l2:/dev/video0, x11grab::0.0)";
    source.type = SANE_TYPE_STRING;
    source.size = kSourceSize;
    source.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;

    SANE_Option_Descriptor& device = h.options[OptDevice];
    device.name = "mci-device";
    device.title = "MCI device";
    device.desc = "The MCI device offered to the module: the board (vorqm5) or only the generic overlay device";
    device.type = SANE_TYPE_STRING;
    device.size = 16;
    device.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    device.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    device.constraint.string_list = kDevices;

    SANE_Option_Descriptor& dialog = h.options[OptDialog];
    dialog.name = "dialog";
    dialog.title = "Capture dialog";
    dialog.desc = "How the capture dialog ends: OK or Cancel pressed by itself once the video has run for a "
                  "moment, or a window that waits for the user";
    dialog.type = SANE_TYPE_STRING;
    dialog.size = 16;
    dialog.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    dialog.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    dialog.constraint.string_list = kDialogModes;
}

bool inList(const SANE_String_Const* list, const char* value) {
    for (; *list; ++list)
        if (std::strcmp(*list, value) == 0) return true;
    return false;
}

constexpr const char* kUnknownHandle = "the handle is not one this backend opened, or it was closed";

std::string noSuchOption(SANE_Int option) {
    return "there is no option " + std::to_string(option) + "; options run from 0 to " + std::to_string(OptTotal - 1);
}

Handle* handleOf(SANE_Handle handle) {
    auto it = std::find_if(handles.begin(), handles.end(), [&](const auto& h) { return h.get() == handle; });
    return it == handles.end() ? nullptr : it->get();
}

// Copies a string option's value, cut to fit the front end's buffer.
void copyString(void* value, const std::string& text, SANE_Int size) {
    char* out = static_cast<char*>(value);
    size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

SANE_Status runCapture(Handle& h) {
    std::ostringstream notes;
    // Each start sees the settings file and its own options, nothing an earlier start set.
    win16::mci::clearRegistry();
    qm5host::DeviceOptions devices;
    devices.settings = settingsFile(&devices.installedSettings);
    if (!devices.settings.empty()) debug(2, "MCI devices from " + devices.settings.string());
    if (h.sourceChosen) devices.source = h.source;
    if (!qm5host::installDevices(devices, notes))
        return refuse(SANE_STATUS_IO_ERROR, "sane_start: the MCI devices cannot be set up: " + notes.str());
    if (h.device == "overlay") win16::mci::removeDeviceType("vorqm5");

    // The module's warning boxes are what a person at the image editor would read.
    win16::automation::echoMessageBoxesTo(
        [](const std::string& caption, const std::string& text) { debug(1, caption + ": " + text); });
    qm5host::AcquisitionOutcome outcome;
    {
        // In a window the person presses the buttons; otherwise they are pressed here.
        std::optional<qm5host::HeadlessDialog> dialog;
        if (h.dialog != "window")
            dialog.emplace(h.dialog == "press-cancel" ? qm5host::DialogPress::Cancel : qm5host::DialogPress::Ok,
                           std::filesystem::path{}, notes);
        qm5host::AcquisitionOptions run;
        run.abort = [&h] { return h.cancelled.load(); };
        outcome = qm5host::runAcquisition(h.entry, run);
    }
    win16::mci::closeAllDevices();
    win16::automation::setMessageBoxEcho(false);
    if (!notes.str().empty()) debug(2, notes.str());

    if (outcome.image) {
        debug(2, "frame of " + std::to_string(outcome.image->width) + " x " + std::to_string(outcome.image->height) +
                     " after " + std::to_string(outcome.continueCalls) + " Continue calls");
        h.image = std::move(outcome.image);
        h.lastWidth = h.image->width;
        h.lastHeight = h.image->height;
        return SANE_STATUS_GOOD;
    }
    if (!outcome.refusal.empty()) return refuse(SANE_STATUS_IO_ERROR, "sane_start: " + outcome.refusal);
    const bool inCapture = outcome.stage == qm5host::AcquisitionStage::Start ||
                           outcome.stage == qm5host::AcquisitionStage::Continue;
    if (outcome.result == 1 && inCapture)
        return refuse(SANE_STATUS_CANCELLED, "sane_start: the capture was cancelled (result 1)");
    const char* stage = outcome.stage == qm5host::AcquisitionStage::Prepare ? "Prepare"
                        : outcome.stage == qm5host::AcquisitionStage::Start ? "Start"
                                                                             : "Continue";
    return refuse(SANE_STATUS_IO_ERROR,
                  "sane_start: " + std::string(stage) + " answered " + std::to_string(outcome.result));
}

}  // namespace

}  // namespace qm5sane

using namespace qm5sane;

QM5_EXPORT SANE_Status sane_qm5_init(SANE_Int* version_code, SANE_Auth_Callback) {
    initDebug();
    if (version_code) *version_code = SANE_VERSION_CODE(SANE_CURRENT_MAJOR, SANE_CURRENT_MINOR, 1);
    try {
        modules = findModules();
    } catch (const std::exception& error) {
        debug(1, std::string("cannot look for modules: ") + error.what());
        modules.clear();
    }
    debug(2, std::to_string(modules.size()) + " acquisition module(s)");
    return SANE_STATUS_GOOD;
}

QM5_EXPORT void sane_qm5_exit(void) {
    handles.clear();
    deviceList.clear();
    deviceRecords.clear();
    modules.clear();
}

QM5_EXPORT SANE_Status sane_qm5_get_devices(const SANE_Device*** device_list, SANE_Bool) {
    if (!device_list) return refuse(SANE_STATUS_INVAL, "sane_get_devices: no place for the list");
    deviceList.clear();
    deviceRecords.clear();
    for (const auto& m : modules) {
        auto record = std::make_unique<SANE_Device>();
        record->name = m.name.c_str();
        record->vendor = "Win16";
        record->model = m.title.c_str();
        record->type = "frame grabber";
        deviceList.push_back(record.get());
        deviceRecords.push_back(std::move(record));
    }
    deviceList.push_back(nullptr);
    *device_list = deviceList.data();
    return SANE_STATUS_GOOD;
}

QM5_EXPORT SANE_Status sane_qm5_open(SANE_String_Const name, SANE_Handle* handle) {
    if (!handle) return refuse(SANE_STATUS_INVAL, "sane_open: no place for the handle");
    *handle = nullptr;
    if (modules.empty()) return refuse(SANE_STATUS_INVAL, "sane_open: no acquisition module was found");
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
        describeOptions(*h);
        *handle = h.get();
        handles.push_back(std::move(h));
    } catch (const std::exception& error) {
        return refuse(SANE_STATUS_NO_MEM, "sane_open: cannot open " + it->name + ": " + error.what());
    }
    return SANE_STATUS_GOOD;
}

QM5_EXPORT void sane_qm5_close(SANE_Handle handle) {
    std::erase_if(handles, [&](const auto& h) { return h.get() == handle; });
}

QM5_EXPORT const SANE_Option_Descriptor* sane_qm5_get_option_descriptor(SANE_Handle handle, SANE_Int option) {
    Handle* h = handleOf(handle);
    if (!h) {
        debug(1, "sane_get_option_descriptor: " + std::string(kUnknownHandle));
        return nullptr;
    }
    if (option < 0 || option >= OptTotal) {
        debug(1, "sane_get_option_descriptor: " + noSuchOption(option));
        return nullptr;
    }
    return &h->options[option];
}

QM5_EXPORT SANE_Status sane_qm5_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                               void* value, SANE_Int* info) {
    Handle* h = handleOf(handle);
    if (info) *info = 0;
    if (!h) return refuse(SANE_STATUS_INVAL, "sane_control_option: " + std::string(kUnknownHandle));
    if (option < 0 || option >= OptTotal)
        return refuse(SANE_STATUS_INVAL, "sane_control_option: " + noSuchOption(option));
    if (h->scanning) return refuse(SANE_STATUS_DEVICE_BUSY, "sane_control_option: a capture is running");
    if (action == SANE_ACTION_GET_VALUE) {
        if (!value) return refuse(SANE_STATUS_INVAL, "sane_control_option: no place for the value");
        switch (option) {
        case OptCount: *static_cast<SANE_Int*>(value) = OptTotal; break;
        case OptSource: copyString(value, h->source, kSourceSize); break;
        case OptDevice: copyString(value, h->device, h->options[option].size); break;
        case OptDialog: copyString(value, h->dialog, h->options[option].size); break;
        }
        return SANE_STATUS_GOOD;
    }
    if (action != SANE_ACTION_SET_VALUE)
        return refuse(SANE_STATUS_INVAL,
                      "sane_control_option: options are only read and set here, not set automatically");
    const char* name = h->options[option].name;
    if (option == OptCount) return refuse(SANE_STATUS_INVAL, "sane_control_option: the number of options is read only");
    if (!value) return refuse(SANE_STATUS_INVAL, "sane_control_option: no value given for " + std::string(name));
    // The front end's buffer holds at most the option's size.
    const char* text = static_cast<const char*>(value);
    const size_t size = size_t(h->options[option].size);
    if (strnlen(text, size) == size)
        return refuse(SANE_STATUS_INVAL, "sane_control_option: the value of " + std::string(name) +
                                             " is longer than its " + std::to_string(size - 1) + " characters");
    switch (option) {
    case OptSource:
        if (!*text) return refuse(SANE_STATUS_INVAL, "sane_control_option: the source is empty");
        std::strcpy(h->source, text);
        h->sourceChosen = true;
        break;
    case OptDevice:
        if (!inList(kDevices, text))
            return refuse(SANE_STATUS_INVAL,
                          "sane_control_option: " + std::string(text) + " is not an MCI device offered here");
        h->device = text;
        break;
    case OptDialog:
        if (!inList(kDialogModes, text))
            return refuse(SANE_STATUS_INVAL, "sane_control_option: " + std::string(text) + " is not a dialog mode");
        h->dialog = text;
        break;
    }
    if (info) *info = SANE_INFO_RELOAD_PARAMS;
    return SANE_STATUS_GOOD;
}

QM5_EXPORT SANE_Status sane_qm5_get_parameters(SANE_Handle handle, SANE_Parameters* params) {
    Handle* h = handleOf(handle);
    if (!h) return refuse(SANE_STATUS_INVAL, "sane_get_parameters: " + std::string(kUnknownHandle));
    if (!params) return refuse(SANE_STATUS_INVAL, "sane_get_parameters: no place for the parameters");
    params->format = SANE_FRAME_RGB;
    params->last_frame = SANE_TRUE;
    params->depth = 8;
    params->pixels_per_line = h->image ? h->image->width : h->lastWidth;
    params->lines = h->image ? h->image->height : h->lastHeight;
    params->bytes_per_line = params->pixels_per_line * 3;
    return SANE_STATUS_GOOD;
}

QM5_EXPORT SANE_Status sane_qm5_start(SANE_Handle handle) {
    Handle* h = handleOf(handle);
    if (!h) return refuse(SANE_STATUS_INVAL, "sane_start: " + std::string(kUnknownHandle));
    if (h->scanning) return refuse(SANE_STATUS_DEVICE_BUSY, "sane_start: a capture is running");
    // Waiting for a person needs a window on a real display.
    std::string whyNoWindow;
    if (h->dialog == "window" && !win16::display::windowOpen() && !win16::display::openWindow(kWindowTitle, &whyNoWindow))
        return refuse(SANE_STATUS_UNSUPPORTED,
                      "sane_start: the capture dialog cannot wait for the user in a window: " + whyNoWindow);
    h->image.reset();
    h->readOffset = 0;
    h->cancelled = false;
    h->scanning = true;
    SANE_Status status;
    try {
        status = runCapture(*h);
    } catch (const std::exception& error) {
        h->image.reset();
        status = refuse(SANE_STATUS_IO_ERROR, std::string("sane_start: the acquisition failed: ") + error.what());
    }
    h->scanning = false;
    if (status == SANE_STATUS_GOOD && h->cancelled) {
        h->image.reset();
        status = refuse(SANE_STATUS_CANCELLED, "sane_start: cancelled while the frame was delivered");
    }
    return status;
}

QM5_EXPORT SANE_Status sane_qm5_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length) {
    if (length) *length = 0;
    Handle* h = handleOf(handle);
    if (!h) return refuse(SANE_STATUS_INVAL, "sane_read: " + std::string(kUnknownHandle));
    if (!data || !length || max_length < 0)
        return refuse(SANE_STATUS_INVAL, "sane_read: no buffer, no place for the length, or a negative length");
    if (h->cancelled) return refuse(SANE_STATUS_CANCELLED, "sane_read: the capture was cancelled");
    if (!h->image) return refuse(SANE_STATUS_INVAL, "sane_read: no frame; sane_start has not delivered one");
    const std::vector<uint8_t>& pixels = h->image->pixels;
    if (h->readOffset >= pixels.size()) return SANE_STATUS_EOF;
    const size_t n = std::min(pixels.size() - h->readOffset, size_t(max_length));
    std::memcpy(data, pixels.data() + h->readOffset, n);
    h->readOffset += n;
    *length = SANE_Int(n);
    return SANE_STATUS_GOOD;
}

QM5_EXPORT void sane_qm5_cancel(SANE_Handle handle) {
    // Also called from front ends' signal handlers: a flag, and nothing else.
    for (const auto& h : handles)
        if (h.get() == handle) h->cancelled = true;
}

QM5_EXPORT SANE_Status sane_qm5_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking) {
    if (!handleOf(handle)) return refuse(SANE_STATUS_INVAL, "sane_set_io_mode: " + std::string(kUnknownHandle));
    if (non_blocking)
        return refuse(SANE_STATUS_UNSUPPORTED,
                      "sane_set_io_mode: there is no non-blocking mode; reads answer at once, the frame being whole "
                      "before the first");
    return SANE_STATUS_GOOD;
}

QM5_EXPORT SANE_Status sane_qm5_get_select_fd(SANE_Handle handle, SANE_Int* fd) {
    return refuse(SANE_STATUS_UNSUPPORTED,
                  "sane_get_select_fd: there is nothing to wait for, the frame being whole before the first read");
}
