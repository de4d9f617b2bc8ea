/*
 * Reads picture control settings from text and puts them on a camera. readControlSetting checks
 * one key and value without touching a device. applyControlSettings then opens the node, lists its
 * controls, matches settings to them by name, and takes each through controlValue, setOn and
 * readBack. Automatic switches go ahead of the rest, because they can decide whether another
 * control may be changed. A setting that fails adds a line to the returned notes, and the next one
 * is still tried.
 */
#include "camera/control_settings.h"

#include <linux/videodev2.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "camera/video_node.h"
#include "qm5/quoted_name.h"

namespace drivers::cameras {
namespace {

// The sizes are compared first because strncasecmp gets only one length: without that, "on" would
// match the start of "one". A view need not end in a zero, so the length is needed as well.
bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The whole text has to be the number: "12px" stops at the p and gives nothing, as does a number
// too large for 64 bits. A minus sign is taken, a plus sign or a leading space is not.
std::optional<int64_t> wholeNumber(std::string_view text) {
    int64_t number = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return number;
}

std::string itemNames(const Control& control) {
    std::string names;
    for (const MenuItem& item : control.items) {
        if (!names.empty()) names += ", ";
        names += std::to_string(item.index) + " " + controlName(item.name);
    }
    return names;
}

// A manual exposure or white balance is refused while its automatic switch is on.
bool isAutomaticSwitch(const Control& control) {
    // The name has already been lowercased by controlName, so one spelling is enough to look for.
    // Menus count as well as booleans, since an automatic exposure may be a choice among several
    // modes.
    return (control.type == ControlType::Boolean || control.type == ControlType::Menu) &&
           control.name.find("auto") != std::string::npos;
}

// Gives a menu's value with its item, as in "3 (aperture_priority_mode)", and any other value as
// the bare number.
std::string shown(const Control& control, int64_t value) {
    std::string text = std::to_string(value);
    for (const MenuItem& item : control.items)
        if (item.index == value && control.type == ControlType::Menu) text += " (" + controlName(item.name) + ")";
    return text;
}

// On false, errno still holds the reason for the caller, so nothing that may change it can come
// after the last call.
bool setOn(const VideoNode& node, const Control& control, int64_t value) {
    v4l2_ext_control one{};
    one.id = control.id;
    if (control.type == ControlType::Integer64) one.value64 = value;
    else one.value = int32_t(value);
    v4l2_ext_controls all{};
    all.which = V4L2_CTRL_ID2WHICH(control.id);
    all.count = 1;
    all.controls = &one;
    if (node.ask(VIDIOC_S_EXT_CTRLS, &all)) return true;
    // A driver of the old interface only.
    if (errno != ENOTTY || control.type == ControlType::Integer64) return false;
    v4l2_control old{};
    old.id = control.id;
    old.value = int32_t(value);
    return node.ask(VIDIOC_S_CTRL, &old);
}

// Asks the device again because a driver may adjust a value and still report success: 300 written
// to a control that ends at 255 may read back as 255.
std::optional<int64_t> readBack(const VideoNode& node, const Control& control) {
    if (control.type == ControlType::Integer64) {
        v4l2_ext_control one{};
        one.id = control.id;
        v4l2_ext_controls all{};
        all.which = V4L2_CTRL_ID2WHICH(control.id);
        all.count = 1;
        all.controls = &one;
        if (!node.ask(VIDIOC_G_EXT_CTRLS, &all)) return std::nullopt;
        return int64_t(one.value64);
    }
    v4l2_control got{};
    got.id = control.id;
    if (!node.ask(VIDIOC_G_CTRL, &got)) return std::nullopt;
    return got.value;
}

}  // namespace

bool readControlSetting(const std::string& key, const std::string& value, std::optional<ControlSetting>* setting,
                        std::string* why) {
    // Cleared first, so that true with no setting means a key of another kind, and a setting from
    // an earlier call is not taken for this one.
    setting->reset();
    if (key.compare(0, kControlKeyPrefix.size(), kControlKeyPrefix) != 0) return true;
    const std::string name = key.substr(kControlKeyPrefix.size());
    // A name must already be in the form controlName gives, because the later match is exact:
    // "Brightness" is refused, and the message offers brightness.
    if (name.empty() || controlName(name) != name)
        return *why = key + ": \"" + name + "\" is not a control's name as v4l2-ctl --list-ctrls prints it (" +
                      (controlName(name).empty() ? "letters, digits and _" : controlName(name)) + ")",
               false;
    if (value.empty()) return *why = key + "= has no value", false;
    *setting = ControlSetting{name, value};
    return true;
}

// A number is tried first for every type, so "1" on a menu means index 1 even if some item is
// named 1. The control's range is not checked here; the camera has the last word on that.
std::optional<int64_t> controlValue(const Control& control, std::string_view text, std::string* why) {
    if (std::optional<int64_t> number = wholeNumber(text)) return number;
    if (control.type == ControlType::Boolean) {
        for (std::string_view yes : {"yes", "true", "on"})
            if (sameWord(text, yes)) return 1;
        for (std::string_view no : {"no", "false", "off"})
            if (sameWord(text, no)) return 0;
        return *why = "neither a number nor yes or no", std::nullopt;
    }
    if (control.type == ControlType::Menu) {
        // An item matches by the driver's label or by its derived name, in either case of letters.
        // The result is the item's own index, not its place in the list.
        for (const MenuItem& item : control.items)
            if (sameWord(text, item.name) || sameWord(text, controlName(item.name))) return item.index;
        return *why = "neither a number nor an item of its menu (" + itemNames(control) + ")", std::nullopt;
    }
    return *why = "not a whole number", std::nullopt;
}

std::vector<std::string> applyControlSettings(const std::string& path, const std::vector<ControlSetting>& settings) {
    std::vector<std::string> notes;
    // With nothing to set, the device is not even opened.
    if (settings.empty()) return notes;
    const std::string device = qm5::quotedName(path) + ": ";
    std::string why;
    VideoNode node(path);
    if (!node.isOpen()) why = std::strerror(node.openError());
    else if (!captureBufferType(node, nullptr, nullptr)) why = "not a video capture device";
    if (!why.empty()) {
        notes.push_back(device + "its controls cannot be set: " + why);
        return notes;
    }
    // The entries of `wanted` point into this list, so it has to outlive them and stay unchanged.
    const std::optional<std::vector<Control>> controls = controlsOf(node);

    struct Wanted {
        const ControlSetting* setting;
        const Control* control;
    };
    std::vector<Wanted> wanted;
    for (const ControlSetting& setting : settings) {
        auto found = std::find_if(controls->begin(), controls->end(),
                                  [&](const Control& control) { return control.name == setting.name; });
        // An unknown name costs only its own setting. The note lists the names the camera does
        // have, so that a misspelling is easy to put right.
        if (found == controls->end()) {
            std::string names;
            for (const Control& control : *controls) names += (names.empty() ? "" : ", ") + control.name;
            notes.push_back(device + std::string(kControlKeyPrefix) + setting.name + ": the camera has no such control" +
                            (names.empty() ? " (it has none)" : " (it has " + names + ")"));
            continue;
        }
        wanted.push_back({&setting, &*found});
    }
    // Stable, so each group keeps the order it was given in: gain, auto_exposure, brightness
    // becomes auto_exposure, gain, brightness.
    std::stable_partition(wanted.begin(), wanted.end(), [](const Wanted& w) { return isAutomaticSwitch(*w.control); });

    for (const auto& [setting, control] : wanted) {
        const std::string asked = device + std::string(kControlKeyPrefix) + setting->name + "=" + setting->value;
        std::optional<int64_t> value = controlValue(*control, setting->value, &why);
        if (!value) {
            notes.push_back(asked + ": " + why);
            continue;
        }
        // This is the value controlsOf read before anything was set, and the phrase is left out if
        // that read failed.
        const std::string kept = control->value ? "; it stays " + shown(*control, *control->value) : "";
        if (control->readOnly) {
            notes.push_back(asked + ": the control is read-only" + kept);
            continue;
        }
        if (!setOn(node, *control, *value)) {
            // Saved at once, since building the strings below may change errno.
            const int refusal = errno;
            // EACCES: the driver's word for a control an automatic one decides for now.
            const std::string inactive =
                refusal == EACCES && control->inactive ? ", while an automatic control decides it" : "";
            notes.push_back(asked + ": the camera refused it (" + std::strerror(refusal) + inactive + ")" + kept);
            continue;
        }
        // A button only triggers an action and has no value to read back.
        if (control->type == ControlType::Button) continue;
        const std::optional<int64_t> taken = readBack(node, *control);
        if (!taken) notes.push_back(asked + ": set, but the camera does not tell what it took");
        else if (*taken != *value) notes.push_back(asked + ": the camera took " + shown(*control, *taken));
    }
    return notes;
}

}  // namespace drivers::cameras
