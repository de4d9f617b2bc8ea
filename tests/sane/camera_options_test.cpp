// A camera's controls as SANE options, from a table of controls as a camera
// lists them: the names, types, constraints and capabilities front ends see,
// the values they start from, and what a set hands on to the driver.
#include "camera_options.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using drivers::cameras::Control;
using drivers::cameras::ControlType;
using qm5sane::CameraOptions;

// The starting value doubles as the default. Step, menu items and the read-only mark keep the
// defaults of Control, and webcam fills them in where a test needs them.
Control control(const char* label, ControlType type, int64_t minimum, int64_t maximum, int64_t value) {
    Control made;
    made.label = label;
    made.name = drivers::cameras::controlName(label);
    made.type = type;
    made.minimum = minimum;
    made.maximum = maximum;
    made.value = value;
    made.defaultValue = value;
    return made;
}

// The order matters: the lines after the table reach controls by index, and the tests count
// options by it. Of the eight controls, six become options.
std::vector<Control> webcam() {
    std::vector<Control> controls = {
        control("Brightness", ControlType::Integer, 0, 255, 128),
        control("White Balance, Automatic", ControlType::Boolean, 0, 1, 1),
        control("Power Line Frequency", ControlType::Menu, 0, 2, 1),
        control("Exposure, Auto", ControlType::Menu, 1, 3, 3),
        control("Preview", ControlType::Integer, 0, 10, 5),
        control("3A Lock", ControlType::Boolean, 0, 1, 0),
        control("Pan, Reset", ControlType::Button, 0, 0, 0),
        control("Empty Menu", ControlType::Menu, 0, 2, 0),
    };
    controls[0].step = 1;
    controls[2].items = {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}};
    // The range is 1 to 3 but no item has the value 2, so an item's value differs from its
    // position: 3 is the second entry.
    controls[3].items = {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}};
    controls[4].readOnly = true;
    return controls;
}

TEST(CameraOptions, EachControlAsFrontEndsSeeIt) {
    // The last argument lists option names already in use. "preview" collides with a control and
    // forces the camera- prefix; "mode" collides with none.
    const CameraOptions options("/dev/video0", webcam(), {}, {"preview", "mode"});
    struct Case {
        const char* name;
        SANE_Value_Type type;
        SANE_Constraint_Type constraint;
        bool advanced, settable;
    } cases[] = {
        {"brightness", SANE_TYPE_INT, SANE_CONSTRAINT_RANGE, false, true},
        {"white-balance-automatic", SANE_TYPE_BOOL, SANE_CONSTRAINT_NONE, false, true},
        {"power-line-frequency", SANE_TYPE_STRING, SANE_CONSTRAINT_STRING_LIST, true, true},
        {"exposure-auto", SANE_TYPE_STRING, SANE_CONSTRAINT_STRING_LIST, false, true},
        {"camera-preview", SANE_TYPE_INT, SANE_CONSTRAINT_RANGE, true, false},  // the backend's own name taken
        {"camera-3a-lock", SANE_TYPE_BOOL, SANE_CONSTRAINT_NONE, true, true},   // a name begins with a letter
    };
    // The group, then the controls a front end can set; the button and the menu without items left out.
    ASSERT_EQ(options.count(), SANE_Int(1 + std::size(cases)));
    EXPECT_EQ(options[0].type, SANE_TYPE_GROUP);
    EXPECT_STREQ(options[0].title, "Camera controls");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Option 0 is the group, so the control in row i of the table is option i + 1.
        const SANE_Option_Descriptor& d = options[SANE_Int(i + 1)];
        EXPECT_STREQ(d.name, c.name);
        EXPECT_EQ(d.type, c.type) << c.name;
        EXPECT_EQ(d.constraint_type, c.constraint) << c.name;
        EXPECT_EQ(bool(d.cap & SANE_CAP_ADVANCED), c.advanced) << c.name;
        EXPECT_EQ(SANE_OPTION_IS_SETTABLE(d.cap), c.settable) << c.name;
    }
    const SANE_Range& brightness = *options[1].constraint.range;
    EXPECT_EQ(brightness.min, 0);
    EXPECT_EQ(brightness.max, 255);
    const SANE_String_Const* items = options[3].constraint.string_list;
    EXPECT_STREQ(items[0], "Disabled");
    EXPECT_STREQ(items[2], "60 Hz");
    // SANE string lists end with a null pointer, which is how a front end finds the end of the
    // menu.
    EXPECT_EQ(items[3], nullptr);
    // The size is that of the longest item with its terminator: 8 characters and 1 make 9 bytes.
    EXPECT_EQ(options[3].size, SANE_Int(sizeof "Disabled"));
}

TEST(CameraOptions, StartFromTheSettingsElseTheCameraAndHandOnWhatIsSet) {
    // Both settings override the camera's own values, 128 and "Aperture Priority Mode". The menu
    // item is given as manual_mode and still finds "Manual Mode".
    CameraOptions options("/dev/video0", webcam(), {{"brightness", "200"}, {"exposure_auto", "manual_mode"}}, {});
    SANE_Word word = -1;
    options.get(1, &word);
    EXPECT_EQ(word, 200);
    char text[64];
    // Filled with a non-zero byte so that the string comparison would notice a get that left out
    // the terminator.
    std::memset(text, 0x55, sizeof text);
    options.get(4, text);
    EXPECT_STREQ(text, "Manual Mode");
    // No setting names this control, so it starts from the camera's value 1, which is the item "50
    // Hz".
    options.get(3, text);
    EXPECT_STREQ(text, "50 Hz");
    // Starting values do not count as chosen, even those from the settings; a successful set is
    // what puts a control on the list.
    EXPECT_TRUE(options.chosen().empty());

    bool inexact = false;
    std::string why;
    SANE_Word tooBright = 300;
    // An out-of-range number is accepted but clamped to the maximum, and the value in the caller's
    // variable is replaced: 300 comes back as 255.
    ASSERT_TRUE(options.set(1, &tooBright, inexact, why));
    EXPECT_TRUE(inexact);
    EXPECT_EQ(tooBright, 255);
    // The start of an item is enough: "60" fits just "60 Hz", and the full text is written back,
    // so the buffer must have room for it.
    char menu[64] = "60";
    ASSERT_TRUE(options.set(3, menu, inexact, why));
    EXPECT_TRUE(inexact);
    EXPECT_STREQ(menu, "60 Hz");
    char unknown[64] = "70 Hz";
    EXPECT_FALSE(options.set(3, unknown, inexact, why));
    SANE_Word neither = 2;
    EXPECT_FALSE(options.set(2, &neither, inexact, why));

    const std::vector<qm5sane::ControlChoice> chosen = options.chosen();
    // The two refused sets add nothing and leave the earlier "60 Hz" in place. Choices carry the
    // control's name with underscores, not the option's hyphens, and a menu choice is its item's
    // number, here 2.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].name, "brightness");
    EXPECT_EQ(chosen[0].value, "255");
    EXPECT_EQ(chosen[1].name, "power_line_frequency");
    EXPECT_EQ(chosen[1].value, "2");
}

TEST(CameraOfSource, CamerasOnlyAsTheOpenReadsThem) {
    using NamedBy = drivers::SourceTrust::NamedBy;
    EXPECT_EQ(qm5sane::cameraOfSource("/dev/video3", NamedBy::Administrator), "/dev/video3");
    // The v4l2: prefix marks any path as a camera and is stripped from the result; sources that
    // are no camera give an empty string.
    EXPECT_EQ(qm5sane::cameraOfSource("v4l2:/srv/cam", NamedBy::Administrator), "/srv/cam");
    EXPECT_EQ(qm5sane::cameraOfSource("x11grab::0", NamedBy::Administrator), "");
    EXPECT_EQ(qm5sane::cameraOfSource("clip.mkv", NamedBy::Administrator), "");
    EXPECT_EQ(qm5sane::cameraOfSource("", NamedBy::Administrator), "");
}

}  // namespace
