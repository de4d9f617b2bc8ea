// The picture controls of the camera a device shows, as SANE options in a
// "Camera controls" group after the fixed ones: each named as v4l2-ctl names
// it with `_` turned into `-` (brightness and contrast are then SANE's own
// well-known names), integers as ranges, truth values as booleans, menus as
// lists of their items' names. A value the client sets is handed to the
// board's driver as the settings line control.NAME=VALUE would be, and set on
// the camera before it streams; the others stay as the camera has them.
#pragma once

#include <sane/sane.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drivers/cameras.h"
#include "source_offer.h"

namespace qm5sane {

// Invariant: descriptors_[0] is the group, descriptors_[i + 1] the option of
// controls_[i], whose range, list and name live in the same entry, so the
// descriptors stay valid as long as the table does.
class CameraOptions {
public:
    // `camera`: the node the controls are of; `settings`: the driver
    // settings' own control.NAME values, which the options start from;
    // `takenNames`: the backend's other options, which a control's name
    // must not shadow.
    CameraOptions(std::string camera, const std::vector<drivers::cameras::Control>& controls,
                  const std::map<std::string, std::string>& settings, const std::vector<std::string>& takenNames);
    CameraOptions(const CameraOptions&) = delete;
    CameraOptions& operator=(const CameraOptions&) = delete;

    const std::string& camera() const { return camera_; }
    // The group and its options.
    SANE_Int count() const { return SANE_Int(descriptors_.size()); }
    const SANE_Option_Descriptor& operator[](SANE_Int index) const { return descriptors_[size_t(index)]; }
    void get(SANE_Int index, void* value) const;
    // A value moved into the control's range or list (`inexact` then); false
    // with the reason when nothing fits.
    bool set(SANE_Int index, void* value, bool& inexact, std::string& why);
    // What the client set, as the driver settings say it.
    std::vector<ControlChoice> chosen() const;

private:
    struct Entry {
        drivers::cameras::Control control;
        std::string name, desc;
        SANE_Range range{};
        std::vector<SANE_String_Const> items;  // a menu's names, null-ended
        int64_t value = 0;
        bool set = false;
    };

    std::string camera_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<SANE_Option_Descriptor> descriptors_;
};

// The capture device a source text names, for its controls, read as the open
// reads it: a V4L2 node or v4l2:NODE; empty for any other source.
std::string cameraOfSource(const std::string& text, drivers::SourceTrust::NamedBy namedBy);

}  // namespace qm5sane
