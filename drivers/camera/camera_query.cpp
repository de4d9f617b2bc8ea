// What a capture device offers, asked of it: the enumeration ioctls walk each
// list by index until the driver answers EINVAL.
#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>

#include "camera/video_node.h"
#include "drivers/cameras.h"
#include "qm5/quoted_name.h"

namespace drivers::cameras {
namespace {

// Bounds on what a driver's lists may hold for us, so that one that never
// says EINVAL cannot keep us asking.
constexpr uint32_t kMostListed = 256;
// This counts indexes asked for, not items found: a menu starting at 0 is tried from 0 to 255 even
// where the driver leaves gaps.
constexpr int64_t kMostMenuItems = 256;

// The length stops at the first zero or at the field's size, so a name that fills its whole field
// is not read past the end.
std::string textOf(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
std::string textOf(const uint8_t* text, size_t size) {
    return textOf(reinterpret_cast<const char*>(text), size);
}

// V4L2 packs the first character into the lowest byte, so 0x56595559 reads YUYV. Spaces and zeros
// that pad a shorter code are dropped, and 'Y', '1', '6', ' ' becomes Y16.
std::string fourccText(uint32_t code) {
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = char((code >> shift) & 0xff);
        if (c != ' ' && c != '\0') text += c;
    }
    return text;
}

std::string reasonOf(const std::string& path, int error) { return qm5::quotedName(path) + ": " + std::strerror(error); }

// Types without a case here, such as bitmasks, become Other: they stay in the list, but readValue
// leaves their value unset.
ControlType typeOf(uint32_t type) {
    switch (type) {
    case V4L2_CTRL_TYPE_INTEGER: return ControlType::Integer;
    case V4L2_CTRL_TYPE_BOOLEAN: return ControlType::Boolean;
    case V4L2_CTRL_TYPE_MENU: return ControlType::Menu;
    case V4L2_CTRL_TYPE_INTEGER_MENU: return ControlType::IntegerMenu;
    case V4L2_CTRL_TYPE_BUTTON: return ControlType::Button;
    case V4L2_CTRL_TYPE_INTEGER64: return ControlType::Integer64;
    default: return ControlType::Other;
    }
}

// Fills the items of the two menu types and leaves those of other types alone. An item keeps the
// index the driver knows it by, since with gaps its position in the vector may differ.
void readMenu(const VideoNode& node, Control& control) {
    if (control.type != ControlType::Menu && control.type != ControlType::IntegerMenu) return;
    // Both ends are included, hence the -1: a menu said to run from 0 to 1000 is asked up to 255.
    const int64_t last = std::min(control.maximum, control.minimum + kMostMenuItems - 1);
    // The query's index is unsigned, so a negative minimum must not reach it.
    for (int64_t index = std::max<int64_t>(0, control.minimum); index <= last; ++index) {
        v4l2_querymenu item{};
        item.id = control.id;
        item.index = uint32_t(index);
        // A driver leaves out items it lacks: those answer EINVAL.
        if (!node.ask(VIDIOC_QUERYMENU, &item)) continue;
        // The name and the 64-bit value share a union in the answer, and the control's type
        // decides which of them the driver filled.
        control.items.push_back({index, control.type == ControlType::Menu ? textOf(item.name, sizeof item.name)
                                                                          : std::to_string(item.value)});
    }
}

// A refused read leaves the value unset, and the control is still listed. Callers have to test for
// a value before using it.
void readValue(const VideoNode& node, Control& control) {
    if (control.type == ControlType::Button || control.type == ControlType::Other) return;
    // The plain call carries only 32 bits, so a 64-bit value goes through the extended one, as an
    // array of one control.
    if (control.type == ControlType::Integer64) {
        v4l2_ext_control one{};
        one.id = control.id;
        v4l2_ext_controls all{};
        all.which = V4L2_CTRL_ID2WHICH(control.id);
        all.count = 1;
        all.controls = &one;
        if (node.ask(VIDIOC_G_EXT_CTRLS, &all)) control.value = int64_t(one.value64);
        return;
    }
    v4l2_control got{};
    got.id = control.id;
    if (node.ask(VIDIOC_G_CTRL, &got)) control.value = got.value;
}

// A control class is only a heading over a group of controls and holds no value of its own. Both
// enumerations in controlsOf filter through here, so they list by the same rule.
bool keep(uint32_t type, uint32_t flags) {
    return type != V4L2_CTRL_TYPE_CTRL_CLASS && !(flags & V4L2_CTRL_FLAG_DISABLED);
}

// Brings the answers of both queries to one form. The name is derived from the label, and that
// derived name is what applyControlSettings matches settings against.
Control described(uint32_t id, const char* name, size_t nameSize, uint32_t type, int64_t minimum, int64_t maximum,
                  uint64_t step, int64_t defaultValue, uint32_t flags) {
    Control control;
    control.id = id;
    control.label = textOf(name, nameSize);
    control.name = controlName(control.label);
    control.type = typeOf(type);
    control.minimum = minimum;
    control.maximum = maximum;
    // A step reported as 0 is stored as 1, so the stored step is not zero.
    control.step = int64_t(std::max<uint64_t>(1, step));
    control.defaultValue = defaultValue;
    control.readOnly = flags & V4L2_CTRL_FLAG_READ_ONLY;
    control.inactive = flags & V4L2_CTRL_FLAG_INACTIVE;
    return control;
}

}  // namespace

// The extended query, which 64-bit ranges need, where the driver has it; else the older one.
std::vector<Control> controlsOf(const VideoNode& node) {
    std::vector<Control> controls;
    v4l2_query_ext_ctrl ext{};
    // With no id beside it, the flag asks for the first control there is. The driver writes the id
    // it found over this field.
    ext.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    bool extended = false;
    while (controls.size() < kMostListed && node.ask(VIDIOC_QUERY_EXT_CTRL, &ext)) {
        extended = true;
        // A payload is a value held behind a pointer, such as a string, which the calls in
        // readValue have no buffer for.
        if (keep(ext.type, ext.flags) && !(ext.flags & V4L2_CTRL_FLAG_HAS_PAYLOAD))
            controls.push_back(described(ext.id, ext.name, sizeof ext.name, ext.type, ext.minimum, ext.maximum,
                                         ext.step, ext.default_value, ext.flags));
        // The answer put a plain id here. Without the flag set again, the next call would ask
        // about the same control instead of the one after it.
        ext.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    // Reached when the extended query did not answer even once. A camera with no controls comes
    // this way too and ends with an empty list.
    if (!extended) {
        v4l2_queryctrl old{};
        old.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        while (controls.size() < kMostListed && node.ask(VIDIOC_QUERYCTRL, &old)) {
            if (keep(old.type, old.flags))
                controls.push_back(described(old.id, reinterpret_cast<const char*>(old.name), sizeof old.name, old.type,
                                             old.minimum, old.maximum, uint64_t(std::max(1, old.step)),
                                             old.default_value, old.flags));
            old.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        }
    }
    for (Control& control : controls) {
        readMenu(node, control);
        readValue(node, control);
    }
    return controls;
}

namespace {

// V4L2 gives the time between frames in seconds as a fraction, and the rate is its inverse: 1/30
// becomes 30, and 1001/30000 about 29.97.
std::vector<double> ratesOf(const VideoNode& node, uint32_t fourcc, int width, int height) {
    std::vector<double> rates;
    v4l2_frmivalenum interval{};
    interval.pixel_format = fourcc;
    interval.width = uint32_t(width);
    interval.height = uint32_t(height);
    for (interval.index = 0; interval.index < kMostListed && node.ask(VIDIOC_ENUM_FRAMEINTERVALS, &interval);
         ++interval.index) {
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            // The numerator becomes the divisor, so an interval of zero length is passed over.
            if (interval.discrete.numerator > 0)
                rates.push_back(double(interval.discrete.denominator) / interval.discrete.numerator);
            continue;
        }
        // A range: its fastest and slowest ends.
        for (const v4l2_fract& end : {interval.stepwise.min, interval.stepwise.max})
            if (end.numerator > 0) rates.push_back(double(end.denominator) / end.numerator);
        // A stepwise or continuous range is described whole by its first answer, so there is no
        // further index to ask for.
        break;
    }
    // Fastest first. Sorting also puts equal rates side by side, which std::unique needs in order
    // to drop them, as when both ends of a range are the same.
    std::sort(rates.begin(), rates.end(), std::greater<>());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    return rates;
}

// Walks formats, then the sizes of each format, then the rates of each size, because a driver may
// offer different rates for each pair. A list refused at its first index stays empty and the walk
// goes on.
std::vector<Format> listFormats(const VideoNode& node, uint32_t bufferType) {
    std::vector<Format> formats;
    v4l2_fmtdesc described{};
    described.type = bufferType;
    for (described.index = 0; described.index < kMostListed && node.ask(VIDIOC_ENUM_FMT, &described);
         ++described.index) {
        Format format{fourccText(described.pixelformat), textOf(described.description, sizeof described.description), {}};
        v4l2_frmsizeenum size{};
        size.pixel_format = described.pixelformat;
        for (size.index = 0; size.index < kMostListed && node.ask(VIDIOC_ENUM_FRAMESIZES, &size); ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                const int w = int(size.discrete.width), h = int(size.discrete.height);
                format.sizes.push_back({w, h, ratesOf(node, described.pixelformat, w, h)});
                continue;
            }
            // A range is shown by its smallest and largest size alone: 160x120 to 1920x1080 gives
            // two entries, whatever lies between.
            for (auto [w, h] : {std::pair{size.stepwise.min_width, size.stepwise.min_height},
                                std::pair{size.stepwise.max_width, size.stepwise.max_height}})
                format.sizes.push_back({int(w), int(h), ratesOf(node, described.pixelformat, int(w), int(h))});
            break;
        }
        formats.push_back(std::move(format));
    }
    return formats;
}

}  // namespace

// On failure this returns nothing and writes the reason to `why`, which must not be null. On
// success `why` is left untouched.
std::optional<Camera> describeCamera(const std::string& path, std::string* why) {
    VideoNode node(path);
    if (!node.isOpen()) return *why = reasonOf(path, node.openError()), std::nullopt;
    Camera camera;
    camera.node = path;
    // The card and driver names are filled by the same query that tells the buffer type, and
    // listFormats needs that type to ask for the right list.
    const uint32_t bufferType = captureBufferType(node, &camera.card, &camera.driver);
    if (!bufferType) return *why = qm5::quotedName(path) + ": not a video capture device", std::nullopt;
    camera.formats = listFormats(node, bufferType);
    camera.controls = controlsOf(node);
    return camera;
}

// Makes the same checks as describeCamera but skips the walk over formats, sizes and rates.
std::optional<std::vector<Control>> cameraControls(const std::string& path, std::string* why) {
    VideoNode node(path);
    if (!node.isOpen()) return *why = reasonOf(path, node.openError()), std::nullopt;
    if (!captureBufferType(node, nullptr, nullptr))
        return *why = qm5::quotedName(path) + ": not a video capture device", std::nullopt;
    return controlsOf(node);
}

}  // namespace drivers::cameras
