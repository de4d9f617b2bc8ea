/*
 * Presents a camera's controls as a table of SANE options and keeps the values chosen for them.
 * The constructor works in two passes: it first settles which controls become entries, with their
 * names and starting values, then builds descriptors that point into those entries. get() and
 * set() take an index into the descriptors, where the group holds place 0, so the entry is always
 * one place lower. chosen() turns the values a client set back into driver settings.
 * cameraOfSource() stands apart and finds which device node a source text names.
 */
#include "camera_options.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "option_table.h"

namespace qm5sane {

using drivers::cameras::Control;
using drivers::cameras::ControlType;

namespace {

// The controls a user of a still grabber reaches for; the rest (the mains
// frequency, backlight, sharpness, pan and tilt, ...) are advanced options.
constexpr const char* kEveryday[] = {
    "brightness", "contrast", "saturation", "hue", "gain",
    "white_balance_automatic", "white_balance_temperature",
    "auto_exposure", "exposure_auto", "exposure_time_absolute",
    "focus_automatic_continuous", "focus_absolute",
};
// A menu without items is dropped, since its list would leave nothing to choose. Controls of types
// not named here don't become options.
bool offered(const Control& control) {
    return control.type == ControlType::Integer || control.type == ControlType::Boolean ||
           ((control.type == ControlType::Menu || control.type == ControlType::IntegerMenu) && !control.items.empty());
}

// Control values are 64-bit and a SANE word is 32-bit, so values beyond its range stop at the
// limit instead of wrapping: 3000000000 becomes 2147483647.
SANE_Word word(int64_t value) {
    return SANE_Word(std::clamp<int64_t>(value, std::numeric_limits<SANE_Word>::min(),
                                         std::numeric_limits<SANE_Word>::max()));
}

bool isMenu(const Control& control) {
    return control.type == ControlType::Menu || control.type == ControlType::IntegerMenu;
}

}  // namespace

std::string cameraOfSource(const std::string& text, drivers::SourceTrust::NamedBy namedBy) {
    const drivers::SourceText named = drivers::classifySourceToOpen(text, namedBy);
    if (named.kind == drivers::SourceTextKind::DeviceNode) return named.path;
    // A capture device text carries its format too, and only v4l2 has controls that can be read
    // here.
    if (named.kind == drivers::SourceTextKind::CaptureDevice && named.format == "v4l2") return named.name;
    return {};
}

CameraOptions::CameraOptions(std::string camera, const std::vector<Control>& controls,
                             const std::map<std::string, std::string>& settings,
                             const std::vector<std::string>& takenNames)
    : camera_(std::move(camera)) {
    SANE_Option_Descriptor group{};
    group.name = "";
    group.title = SANE_I18N("Camera controls");
    group.desc = "";
    group.type = SANE_TYPE_GROUP;
    descriptors_.push_back(group);

    // Starts with the backend's names and grows with each accepted control, so two controls can't
    // end up sharing a name either.
    std::vector<std::string> names = takenNames;
    for (const Control& control : controls) {
        if (!offered(control)) continue;
        auto entry = std::make_unique<Entry>();
        entry->control = control;
        entry->name = control.name;
        std::replace(entry->name.begin(), entry->name.end(), '_', '-');
        // SANE's names begin with a letter, and another option's is not shadowed.
        const bool letterFirst = !entry->name.empty() && entry->name[0] >= 'a' && entry->name[0] <= 'z';
        if (!letterFirst || std::find(names.begin(), names.end(), entry->name) != names.end())
            entry->name = "camera-" + entry->name;
        // Still taken with the prefix: the control is left out. For instance, `brightness` first
        // gives way to `camera-brightness`, and is dropped if that exists as well.
        if (std::find(names.begin(), names.end(), entry->name) != names.end()) continue;
        names.push_back(entry->name);
        // The camera's current value comes first, then the control's default. A control.NAME
        // setting overrides both if controlValue accepts it; otherwise the value stays and the
        // reason is dropped. `set` remains false in each case, so chosen() doesn't report these as
        // the client's.
        entry->value = control.value.value_or(control.defaultValue);
        if (auto it = settings.find(control.name); it != settings.end()) {
            std::string ignored;
            if (auto value = drivers::cameras::controlValue(control, it->second, &ignored)) entry->value = *value;
        }
        entry->desc = "The camera's \"" + control.label + "\", set before it streams (control." + control.name +
                      " in the driver settings)";
        entries_.push_back(std::move(entry));
    }

    // The descriptors hold raw pointers into the entries. Each entry has its own heap allocation,
    // so growth of the vector doesn't move it, and its strings no longer change after the first
    // pass.
    for (const auto& entry : entries_) {
        const Control& control = entry->control;
        SANE_Option_Descriptor d{};
        d.name = entry->name.c_str();
        d.title = control.label.c_str();
        d.desc = entry->desc.c_str();
        // Without SOFT_SELECT a front end can show a read-only control but not offer to change it.
        d.cap = control.readOnly ? SANE_CAP_SOFT_DETECT : SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
        if (std::find(std::begin(kEveryday), std::end(kEveryday), control.name) == std::end(kEveryday))
            d.cap |= SANE_CAP_ADVANCED;
        d.size = sizeof(SANE_Word);
        if (control.type == ControlType::Boolean) {
            d.type = SANE_TYPE_BOOL;
        } else if (control.type == ControlType::Integer) {
            d.type = SANE_TYPE_INT;
            // The step serves as the range's quantum, the spacing of allowed values counted from
            // the minimum.
            entry->range = {word(control.minimum), word(control.maximum), word(control.step)};
            d.constraint_type = SANE_CONSTRAINT_RANGE;
            d.constraint.range = &entry->range;
        } else {
            d.type = SANE_TYPE_STRING;
            size_t longest = 0;
            for (const auto& item : control.items) {
                // These point at the names in the entry's own copy of the control, not in the
                // constructor's argument, which may be gone by the time a front end reads the
                // list.
                entry->items.push_back(item.name.c_str());
                longest = std::max(longest, item.name.size());
            }
            // SANE string lists end in a null pointer. It must go in before data() is taken below,
            // because a push_back may move the array.
            entry->items.push_back(nullptr);
            // Room for the longest name and its null: items `Auto` and `Manual Mode` give 12.
            // get() and set() rely on this as the size of the caller's buffer.
            d.size = SANE_Int(longest + 1);
            d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
            d.constraint.string_list = entry->items.data();
        }
        descriptors_.push_back(d);
    }
}

void CameraOptions::get(SANE_Int index, void* value) const {
    // The index must be from 1 to count() - 1; 0 is the group, which has no entry.
    const Entry& entry = *entries_[size_t(index - 1)];
    if (!isMenu(entry.control)) {
        *static_cast<SANE_Word*>(value) = word(entry.value);
        return;
    }
    std::string name;
    // A menu value is the item's own index, which need not be its position in the list, so it is
    // looked up. A value that matches no item reads as an empty string.
    for (const auto& item : entry.control.items)
        if (item.index == entry.value) name = item.name;
    const size_t room = size_t(descriptors_[size_t(index)].size);
    const size_t n = std::min(name.size(), room - 1);
    std::memcpy(value, name.data(), n);
    static_cast<char*>(value)[n] = '\0';
}

bool CameraOptions::set(SANE_Int index, void* value, bool& inexact, std::string& why) {
    Entry& entry = *entries_[size_t(index - 1)];
    const SANE_Option_Descriptor& d = descriptors_[size_t(index)];
    if (!isMenu(entry.control)) {
        SANE_Word asked = *static_cast<SANE_Word*>(value);
        if (!constrainWord(d, asked, inexact))
            return why = std::to_string(asked) + " is not a value of " + d.name + ", which is true (1) or false (0)",
                   false;
        *static_cast<SANE_Word*>(value) = asked;
        entry.value = asked;
        entry.set = true;
        return true;
    }
    const char* text = static_cast<const char*>(value);
    // No null within d.size bytes means the text can't be an item. Checking this first also keeps
    // the string construction below from reading past the buffer.
    if (strnlen(text, size_t(d.size)) == size_t(d.size))
        return why = std::string("the value of ") + d.name + " is longer than any of its items", false;
    std::string chosen(text);
    if (!constrainString(d, chosen, inexact)) return why = "\"" + chosen + "\" is not an item of " + d.name, false;
    // Stored as the item's index, the form get() looks up and chosen() writes out.
    for (const auto& item : entry.control.items)
        if (item.name == chosen) entry.value = item.index;
    entry.set = true;
    // An item's name with its null is at most d.size bytes, so the replacement fits. An exact
    // choice leaves the buffer as it was.
    if (inexact) std::memcpy(value, chosen.c_str(), chosen.size() + 1);
    return true;
}

std::vector<ControlChoice> CameraOptions::chosen() const {
    std::vector<ControlChoice> chosen;
    // Reported under the control's own name with underscores, not the option's, and menus by
    // index: `exposure-time-absolute` set to 250 gives `exposure_time_absolute` and `250`.
    // Controls the client didn't set are omitted.
    for (const auto& entry : entries_)
        if (entry->set) chosen.push_back({entry->control.name, std::to_string(entry->value)});
    return chosen;
}

}  // namespace qm5sane
