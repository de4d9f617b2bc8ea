/*
 * Describes one device's options in a fixed array of SANE descriptors and fits a requested value
 * to a descriptor's constraint. The constructor fills in what is the same for every device;
 * setFrameSize, setPreview and offerSources then alter ranges, capability bits and the source list
 * in place, so a descriptor's address never changes. The two constrain functions keep no state and
 * work only from the descriptor they are given, reading the member of its constraint union that
 * constraint_type names.
 */
#include "option_table.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qm5sane {

namespace {

// The closing null is the list's only end mark: longestOf and constrainString both walk until they
// meet it.
const SANE_String_Const kModes[] = {kColor, kGray, nullptr};
const SANE_String_Const kDevices[] = {"vorqm5", "overlay", nullptr};
const SANE_String_Const kDialogModes[] = {"press-ok", "press-cancel", "window", nullptr};
// Until a device says what it offers.
const SANE_String_Const kNoSources[] = {"default", "pattern", nullptr};
// What a frame's pixel means on paper is the user's to say; these are the
// densities image editors and printers usually assume.
const SANE_Word kResolutions[] = {6, 72, 96, 150, 200, 300, 600};

constexpr SANE_Int kSelectable = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;

// The size of a string option counts the terminating null, so the buffer must hold the longest
// entry plus one: "press-cancel" has 12 letters and gives 13. An empty list gives 1.
SANE_Int longestOf(const SANE_String_Const* list) {
    size_t longest = 0;
    for (; *list; ++list) longest = std::max(longest, std::strlen(*list));
    return SANE_Int(longest + 1);
}

// A group holds no value, so its size, capabilities and constraint stay at the zero the array
// starts with.
void group(SANE_Option_Descriptor& d, const char* title, const char* desc) {
    d.name = "";
    d.title = title;
    d.desc = desc;
    d.type = SANE_TYPE_GROUP;
}

// Keeps the pointer, not a copy, so the list must outlive its use in the descriptor. The
// capabilities are overwritten, not added to: extra bits such as SANE_CAP_ADVANCED have to be set
// after this call.
void stringList(SANE_Option_Descriptor& d, const SANE_String_Const* list) {
    d.type = SANE_TYPE_STRING;
    d.size = longestOf(list);
    d.cap = kSelectable;
    d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d.constraint.string_list = list;
}

// The descriptor refers to the caller's range, so a later change of the range shows through
// without touching the descriptor.
void corner(SANE_Option_Descriptor& d, const char* name, const char* title, const char* desc,
            const SANE_Range* range) {
    d.name = name;
    d.title = title;
    d.desc = desc;
    d.type = SANE_TYPE_INT;
    d.unit = SANE_UNIT_PIXEL;
    d.size = sizeof(SANE_Word);
    d.cap = kSelectable;
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    d.constraint.range = range;
}

}  // namespace

// The array is value-initialised, so a field not set below is zero, which in SANE means no unit,
// no constraint and no capability.
OptionTable::OptionTable() {
    SANE_Option_Descriptor& count = descriptors_[OptCount];
    count.name = "";
    count.title = SANE_TITLE_NUM_OPTIONS;
    count.desc = SANE_DESC_NUM_OPTIONS;
    count.type = SANE_TYPE_INT;
    count.size = sizeof(SANE_Word);
    // Without SANE_CAP_SOFT_SELECT a front end can read the number of options but not set it.
    count.cap = SANE_CAP_SOFT_DETECT;

    group(descriptors_[OptModeGroup], SANE_I18N("Scan Mode"), "");

    SANE_Option_Descriptor& mode = descriptors_[OptMode];
    mode.name = SANE_NAME_SCAN_MODE;
    mode.title = SANE_TITLE_SCAN_MODE;
    mode.desc = "Color: the frame as the board shows it. Gray: one sample a pixel, weighted as television "
                "weighs red, green and blue (ITU-R BT.601)";
    stringList(mode, kModes);

    SANE_Option_Descriptor& resolution = descriptors_[OptResolution];
    resolution.name = SANE_NAME_SCAN_RESOLUTION;
    resolution.title = SANE_TITLE_SCAN_RESOLUTION;
    resolution.desc = "How many of the frame's pixels make an inch, written into the image for whoever prints "
                      "it; the pixels themselves are the board's";
    resolution.type = SANE_TYPE_INT;
    resolution.unit = SANE_UNIT_DPI;
    resolution.size = sizeof(SANE_Word);
    resolution.cap = kSelectable;
    resolution.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    // The first word is the count of the values after it, so it must change whenever a resolution
    // is added or removed.
    resolution.constraint.word_list = kResolutions;

    SANE_Option_Descriptor& preview = descriptors_[OptPreview];
    preview.name = SANE_NAME_PREVIEW;
    preview.title = SANE_TITLE_PREVIEW;
    preview.desc = "Take the frame at once, without waiting on the capture dialog";
    preview.type = SANE_TYPE_BOOL;
    preview.size = sizeof(SANE_Word);
    // No constraint is attached; constrainWord recognises a boolean by its type.
    preview.cap = kSelectable;

    group(descriptors_[OptGeometryGroup], SANE_I18N("Geometry"), "");
    // Both x corners share one range and both y corners the other, so a single change of frame
    // size reaches all four options.
    corner(descriptors_[OptTlX], SANE_NAME_SCAN_TL_X, SANE_TITLE_SCAN_TL_X, SANE_DESC_SCAN_TL_X, &widthRange_);
    corner(descriptors_[OptTlY], SANE_NAME_SCAN_TL_Y, SANE_TITLE_SCAN_TL_Y, SANE_DESC_SCAN_TL_Y, &heightRange_);
    corner(descriptors_[OptBrX], SANE_NAME_SCAN_BR_X, SANE_TITLE_SCAN_BR_X, SANE_DESC_SCAN_BR_X, &widthRange_);
    corner(descriptors_[OptBrY], SANE_NAME_SCAN_BR_Y, SANE_TITLE_SCAN_BR_Y, SANE_DESC_SCAN_BR_Y, &heightRange_);

    group(descriptors_[OptVideoGroup], SANE_I18N("Video"), "");

    SANE_Option_Descriptor& source = descriptors_[OptVideoSource];
    source.name = "video-source";
    source.title = "Video source";
    source.desc = "What the board shows, among what the backend's qm5.conf offers: \"default\" for the driver "
                  "settings' source (its test pattern without one), \"pattern\" for its test pattern, and the "
                  "sources and cameras qm5.conf names";
    stringList(source, kNoSources);

    SANE_Option_Descriptor& text = descriptors_[OptVideoSourceText];
    text.name = "video-source-text";
    text.title = "Video source text";
    text.desc = "A file or a stream's URL typed in, where qm5.conf allows free text: files only below its folders, "
                "URLs only of its schemes. While set, it is shown instead of Video source; empty goes back to it";
    text.type = SANE_TYPE_STRING;
    // With no list to measure, the size is a fixed limit. constrainString lets any text through
    // here, and the option stays inactive until offerSources allows free text.
    text.size = kSourceSize;
    text.cap = kSelectable | SANE_CAP_INACTIVE;

    SANE_Option_Descriptor& device = descriptors_[OptDevice];
    device.name = "mci-device";
    device.title = "MCI device";
    device.desc = "The MCI device offered to the module: the board (vorqm5) or only the generic overlay device";
    stringList(device, kDevices);
    device.cap |= SANE_CAP_ADVANCED;

    SANE_Option_Descriptor& dialog = descriptors_[OptDialog];
    dialog.name = "dialog";
    dialog.title = "Capture dialog";
    dialog.desc = "How the capture dialog ends: OK or Cancel pressed by itself once the video has run for a "
                  "moment, or a window that waits for the user";
    stringList(dialog, kDialogModes);
    dialog.cap |= SANE_CAP_ADVANCED;
}

// Only the upper bounds move; the minimum stays 0 and the step 1. Corner values already chosen are
// not adjusted here. Until the first call both ranges run from 0 to 0.
void OptionTable::setFrameSize(SANE_Int width, SANE_Int height) {
    widthRange_.max = width;
    heightRange_.max = height;
}

void OptionTable::setPreview(bool preview) {
    SANE_Int& cap = descriptors_[OptDialog].cap;
    // Touches the one bit, so the option stays selectable and advanced whichever way the preview
    // is switched.
    cap = preview ? cap | SANE_CAP_INACTIVE : cap & ~SANE_CAP_INACTIVE;
}

void OptionTable::offerSources(const SANE_String_Const* labels, bool freeText) {
    // Measures the new labels as well, since the option's size must follow the longest of them.
    stringList(descriptors_[OptVideoSource], labels);
    SANE_Int& cap = descriptors_[OptVideoSourceText].cap;
    cap = freeText ? cap & ~SANE_CAP_INACTIVE : cap | SANE_CAP_INACTIVE;
}

// On a refusal neither value nor inexact is changed. A word without a constraint passes as it is.
bool constrainWord(const SANE_Option_Descriptor& option, SANE_Word& value, bool& inexact) {
    const SANE_Word asked = value;
    if (option.type == SANE_TYPE_BOOL && value != SANE_FALSE && value != SANE_TRUE) return false;
    if (option.constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range& r = *option.constraint.range;
        value = std::clamp(value, r.min, r.max);
        // Rounds to the nearest step counted from the minimum. With a range of 0 to 100 and a step
        // of 8, 13 becomes (13 + 4) / 8 * 8 = 16. 100 would round up to 104, so the result is held
        // to the maximum even where that lies off the step.
        if (r.quant > 0) value = std::min(r.min + (value - r.min + r.quant / 2) / r.quant * r.quant, r.max);
    } else if (option.constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word* list = option.constraint.word_list;
        // Reads the first listed value before looking at the count, so a word list needs at least
        // one value.
        SANE_Word best = list[1];
        // Widening to 64 bits keeps the difference from overflowing for extreme requests. Only a
        // strictly smaller distance replaces the best, so a tie goes to the earlier entry: 84 lies
        // 12 from both 72 and 96 and becomes 72.
        for (SANE_Word i = 1; i <= list[0]; ++i)
            if (std::abs(int64_t(list[i]) - asked) < std::abs(int64_t(best) - asked)) best = list[i];
        value = best;
    }
    inexact = value != asked;
    return true;
}

bool constrainString(const SANE_Option_Descriptor& option, std::string& value, bool& inexact) {
    inexact = false;
    if (option.constraint_type != SANE_CONSTRAINT_STRING_LIST) return true;
    const char* match = nullptr;
    int prefixes = 0;
    for (const SANE_String_Const* item = option.constraint.string_list; *item; ++item) {
        if (strncasecmp(value.c_str(), *item, value.size()) != 0 || value.size() > std::strlen(*item)) continue;
        // A match of full length ends the search and overrides the prefixes counted so far, so an
        // entry that is also the beginning of another can still be chosen.
        if (value.size() == std::strlen(*item)) {
            match = *item;
            prefixes = 1;
            break;
        }
        match = *item;
        ++prefixes;
    }
    // "PRESS-O" fits only "press-ok" and is accepted, while "press" begins two dialog modes and is
    // refused with value left as it was.
    if (prefixes != 1) return false;
    // This comparison heeds case, so a match that differs only in case is reported as inexact and
    // the front end learns the listed spelling.
    inexact = value != match;
    value = match;
    return true;
}

}  // namespace qm5sane
