// Picture controls a camera's settings ask for (`control.NAME=VALUE`, NAME as
// `v4l2-ctl --list-ctrls` prints it), set on the device with its own ioctls
// before anything streams from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/cameras.h"

namespace drivers::cameras {

struct ControlSetting {
    std::string name;   // as v4l2-ctl prints it
    std::string value;  // as written
    bool operator==(const ControlSetting&) const = default;
};

// The control a settings key names ("control.brightness" names brightness);
// nothing for another key. False, with the reason, for a key of that form
// whose name v4l2-ctl could not print or a value that is empty.
bool readControlSetting(const std::string& key, const std::string& value, std::optional<ControlSetting>* setting,
                        std::string* why);

// Sets `settings` on the capture device at `path`, the automatic switches
// first (a manual exposure or white balance is refused while its automatic
// one is on), and reads each back. Gives one line for each setting that did
// not take as asked (an unknown name, a value refused or changed by the
// camera), naming the control, what was asked and what the camera took.
std::vector<std::string> applyControlSettings(const std::string& path, const std::vector<ControlSetting>& settings);

}  // namespace drivers::cameras
