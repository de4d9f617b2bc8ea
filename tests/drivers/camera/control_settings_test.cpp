// The picture controls a camera's settings name: the names as v4l2-ctl prints
// them, the settings keys that ask for them, and the values they take.
#include "camera/control_settings.h"

#include <gtest/gtest.h>

namespace {

using drivers::cameras::Control;
using drivers::cameras::ControlSetting;
using drivers::cameras::ControlType;
using drivers::cameras::controlName;
using drivers::cameras::controlValue;
using drivers::cameras::readControlSetting;

TEST(ControlName, AsV4l2CtlPrintsIt) {
    struct Case {
        const char* driverName;
        const char* printed;
    } cases[] = {
        {"Brightness", "brightness"},
        {"White Balance, Automatic", "white_balance_automatic"},
        {"White Balance Temperature", "white_balance_temperature"},
        {"Exposure Time, Absolute", "exposure_time_absolute"},
        {"Exposure, Auto", "exposure_auto"},
        {"Power Line Frequency", "power_line_frequency"},
        {"Focus, Automatic Continuous", "focus_automatic_continuous"},
        {"  Gain  ", "gain"},
        {"Pan/Tilt (Reset)", "pan_tilt_reset"},
        {"Zoom--Absolute..", "zoom_absolute"},
        {"H.264 I-Frame Period", "h_264_i_frame_period"},
        {"LED1 Mode", "led1_mode"},
        {"Ünïcode Name", "n_code_name"},
        {"", ""},
        {",;:", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(controlName(c.driverName), c.printed) << '"' << c.driverName << '"';
}

TEST(ControlSettingKey, OnlyControlKeysOfPrintableNamesWithAValue) {
    struct Case {
        const char* key;
        const char* value;
        bool accepted;
        const char* name;  // of the setting made; null for none
        const char* reason;  // part of the refusal
    } cases[] = {
        {"control.brightness", "200", true, "brightness", ""},
        {"control.white_balance_automatic", "0", true, "white_balance_automatic", ""},
        {"control.exposure_time_absolute", "-3", true, "exposure_time_absolute", ""},
        {"source", "/dev/video0", true, nullptr, ""},
        {"controls", "1", true, nullptr, ""},
        {"control.", "1", false, nullptr, "not a control's name"},
        {"control.white balance", "1", false, nullptr, "white_balance"},
        {"control._gain", "1", false, nullptr, "(gain)"},
        {"control.gain__x", "1", false, nullptr, "gain_x"},
        {"control.brightness", "", false, nullptr, "has no value"},
    };
    for (const Case& c : cases) {
        std::optional<ControlSetting> setting = ControlSetting{"sentinel", "sentinel"};
        std::string why;
        EXPECT_EQ(readControlSetting(c.key, c.value, &setting, &why), c.accepted) << c.key;
        if (c.name) EXPECT_EQ(setting, (ControlSetting{c.name, c.value})) << c.key;
        else EXPECT_FALSE(setting) << c.key;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.key << ": " << why;
    }
}

Control control(ControlType type) {
    Control made;
    made.type = type;
    made.name = "sentinel";
    if (type == ControlType::Menu)
        made.items = {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}};
    return made;
}

TEST(ControlValue, NumbersForAllAndWordsForTruthValuesAndMenus) {
    struct Case {
        ControlType type;
        const char* text;
        std::optional<int64_t> value;
        const char* reason;
    } cases[] = {
        {ControlType::Integer, "200", 200, ""},
        {ControlType::Integer, "-40", -40, ""},
        {ControlType::Integer, "+5", std::nullopt, "not a whole number"},
        {ControlType::Integer, "5.5", std::nullopt, "not a whole number"},
        {ControlType::Integer, "yes", std::nullopt, "not a whole number"},
        {ControlType::Integer64, "9000000000", 9000000000, ""},
        {ControlType::Boolean, "1", 1, ""},
        {ControlType::Boolean, "Yes", 1, ""},
        {ControlType::Boolean, "on", 1, ""},
        {ControlType::Boolean, "TRUE", 1, ""},
        {ControlType::Boolean, "no", 0, ""},
        {ControlType::Boolean, "off", 0, ""},
        {ControlType::Boolean, "false", 0, ""},
        {ControlType::Boolean, "maybe", std::nullopt, "neither a number nor yes or no"},
        {ControlType::Menu, "3", 3, ""},
        {ControlType::Menu, "Manual Mode", 1, ""},
        {ControlType::Menu, "aperture_priority_mode", 3, ""},
        {ControlType::Menu, "MANUAL_MODE", 1, ""},
        {ControlType::Menu, "shutter", std::nullopt, "1 manual_mode, 3 aperture_priority_mode"},
        {ControlType::IntegerMenu, "2", 2, ""},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(controlValue(control(c.type), c.text, &why), c.value) << c.text;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
    }
}

}  // namespace
