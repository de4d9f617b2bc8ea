// V4L2 capture devices as hosts show them: which are present, by a name that
// stays when the devices come in another order, and what each offers (its
// formats with their sizes and rates, its picture controls with their ranges
// and current values). Everything here asks the device itself with its own
// ioctls and closes it again; nothing streams.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drivers::cameras {

// The folder searched for capture devices: $QM5_DEVICE_FOLDER when set (a
// test's own folder), else /dev. Its v4l/by-id/ gives the stable names.
std::filesystem::path deviceFolder();

// The capture devices of deviceFolder(), each by its stable name: the
// v4l/by-id/ link udev makes for it where there is one (the same camera keeps
// it whatever order the devices came in), else its node. Character devices of
// major 81 only, and of those only the ones that capture video (not a
// camera's metadata node, an output or a codec).
std::vector<std::string> capturingCameras();

// The settings key of a control: control.NAME=VALUE.
inline constexpr std::string_view kControlKeyPrefix = "control.";

// A control's name as `v4l2-ctl --list-ctrls` prints it, made from the name
// the driver gives: lower case, every run of other characters than letters
// and digits one `_`, none at either end ("White Balance, Automatic" is
// white_balance_automatic).
std::string controlName(std::string_view driverName);

enum class ControlType { Integer, Boolean, Menu, IntegerMenu, Button, Integer64, Other };

struct MenuItem {
    int64_t index = 0;
    std::string name;  // the driver's, or the number of an integer menu
};

struct Control {
    uint32_t id = 0;
    std::string name;   // controlName() of the driver's
    std::string label;  // the driver's own ("White Balance, Automatic")
    ControlType type = ControlType::Other;
    int64_t minimum = 0, maximum = 0, step = 1, defaultValue = 0;
    std::optional<int64_t> value;  // none when it cannot be read (write-only, or the read failed)
    bool readOnly = false;
    bool inactive = false;  // another control (an automatic one) decides it for now
    std::vector<MenuItem> items;  // a menu's, the driver's holes left out
};

struct FrameSize {
    int width = 0, height = 0;
    std::vector<double> rates;  // frames per second, fastest first; empty when the device names none
};

struct Format {
    std::string fourcc;  // "MJPG", "YUYV"
    std::string description;
    std::vector<FrameSize> sizes;  // each discrete size, or the smallest and largest of a range
};

struct Camera {
    std::string node;  // the path it was asked through
    std::string card, driver;
    std::vector<Format> formats;
    std::vector<Control> controls;  // in the driver's order, classes and disabled ones left out
};

// A value as written, for `control`: a whole number; for a truth value also
// yes/no, true/false, on/off; for a menu also the name of one of its items, as
// the driver gives it or as v4l2-ctl would print it (any case). Nothing, with
// the reason, when it is none of those. No range is checked: the camera says
// what it takes.
std::optional<int64_t> controlValue(const Control& control, std::string_view text, std::string* why);

// Opens `path`, asks it what it offers and closes it. Nothing, with the
// reason, for a path that is not a capture device or cannot be opened.
std::optional<Camera> describeCamera(const std::string& path, std::string* why);
// Its controls alone.
std::optional<std::vector<Control>> cameraControls(const std::string& path, std::string* why);

}  // namespace drivers::cameras
