/*
 * Checks the binary template made from a DIALOG statement, going through the whole script parser
 * rather than calling the template code directly. dialogBytes returns the data of the first
 * resource, and the tests compare it byte by byte or read single fields at fixed offsets. Those
 * offsets hold only while the texts before them are empty, which is why the table tests use such
 * plain dialogs. Refused dialogs are checked by their full error text, with file and line.
 */
#include "dialog_template.h"

#include <gtest/gtest.h>

#include "memory_files.h"
#include "rc_parser.h"

namespace {

// WS_CHILD | WS_VISIBLE, the two styles a control starts with before its statement adds or removes
// others.
constexpr uint32_t kChildVisible = 0x50000000;

rc::Result<rc::ResourceScript> parse(std::string_view text) {
    return rc::parseResourceScript(text, "d.rc", memoryFiles({}));
}

// A function that returns a value cannot use ASSERT_TRUE, so a parse failure is recorded with
// EXPECT_TRUE and an empty vector is returned. Callers must check the size before they index into
// the result.
std::vector<uint8_t> dialogBytes(std::string_view text) {
    auto script = parse(text);
    EXPECT_TRUE(script) << script.error().text();
    if (!script) return {};
    EXPECT_EQ(script->resources[0].type, (rc::NameOrOrdinal{"", rc::kTypeDialog}));
    return script->resources[0].data;
}

// Reads four bytes, lowest first. The top byte is cast before its shift because it would otherwise
// be shifted as a signed int, and styles such as WS_POPUP set its highest bit.
uint32_t longAt(const std::vector<uint8_t>& data, size_t at) {
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

TEST(DialogTemplate, SmallDialogGivesExactBytes) {
    auto data = dialogBytes("Box DIALOG 10, 20, 0x130, 40\n"
                            "STYLE WS_POPUP | DS_MODALFRAME\n"
                            "CAPTION \"Hi\"\n"
                            "FONT 8, \"Arial\"\n"
                            "BEGIN\n"
                            "  CONTROL \"Go\", 1, \"button\", BS_OWNERDRAW, 1, 2, 3, 4\n"
                            "  LTEXT \"T\", -1, 5, 6, 7, 8\n"
                            "  CONTROL \"\", 300, \"MyClass\", 0, -1, 0, 0, 0\n"
                            "END\n");
    // CAPTION and FONT add WS_CAPTION and DS_SETFONT to the style written in the source. A control
    // is four 16-bit numbers for its rectangle, a 16-bit id, a 32-bit style, the class, the text
    // and a closing zero byte. A standard class takes one byte from 0x80 up, any other its name
    // with a zero at the end. Id 300 is 0x012C, stored as 0x2C, 0x01.
    const std::vector<uint8_t> expected = {
        0xC0, 0x00, 0xC0, 0x80,  // WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT
        3,                       // controls
        10, 0, 20, 0, 0x30, 0x01, 40, 0,
        0,                       // no menu
        0,                       // the standard dialog class
        'H', 'i', 0,
        8, 0, 'A', 'r', 'i', 'a', 'l', 0,
        // CONTROL "Go"
        1, 0, 2, 0, 3, 0, 4, 0, 1, 0, 0x0B, 0x00, 0x00, 0x50, 0x80, 'G', 'o', 0, 0,
        // LTEXT "T": SS_LEFT | WS_GROUP | WS_CHILD | WS_VISIBLE, id -1
        5, 0, 6, 0, 7, 0, 8, 0, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x50, 0x82, 'T', 0, 0,
        // a control of a class of its own
        0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x50,
        'M', 'y', 'C', 'l', 'a', 's', 's', 0, 0, 0,
    };
    EXPECT_EQ(data, expected);
}

TEST(DialogTemplate, StatementsGiveTheirDefaultStyles) {
    struct Case {
        const char* control;
        uint32_t style;
        uint8_t classByte;
    };
    // Styles written in a statement are added to its defaults, and NOT takes away just the one
    // name after it: NOT WS_TABSTOP | WS_DISABLED turns 0x50010000 into 0x58000000. CONTROL has no
    // tab stop or group of its own. Its class may be quoted or bare, in either case.
    const Case cases[] = {
        {"LTEXT \"t\", 1, 0, 0, 9, 9", kChildVisible | 0x00020000 | 0x0, 0x82},
        {"CTEXT \"t\", 1, 0, 0, 9, 9", kChildVisible | 0x00020000 | 0x1, 0x82},
        {"RTEXT \"t\", 1, 0, 0, 9, 9", kChildVisible | 0x00020000 | 0x2, 0x82},
        {"LTEXT \"t\", 1, 0, 0, 9, 9, NOT WS_GROUP", kChildVisible, 0x82},
        {"PUSHBUTTON \"t\", 1, 0, 0, 9, 9", kChildVisible | 0x00010000, 0x80},
        {"DEFPUSHBUTTON \"t\", 1, 0, 0, 9, 9, WS_GROUP", kChildVisible | 0x00030000 | 0x1, 0x80},
        {"PUSHBUTTON \"t\", 1, 0, 0, 9, 9, NOT WS_TABSTOP | WS_DISABLED", kChildVisible | 0x08000000, 0x80},
        {"CHECKBOX \"t\", 1, 0, 0, 9, 9", kChildVisible | 0x00010000 | 0x2, 0x80},
        {"AUTOCHECKBOX \"t\", 1, 0, 0, 9, 9", kChildVisible | 0x00010000 | 0x3, 0x80},
        {"GROUPBOX \"t\", 1, 0, 0, 9, 9", kChildVisible | 0x7, 0x80},
        {"CONTROL \"t\", 1, STATIC, SS_CENTER, 0, 0, 9, 9", kChildVisible | 0x1, 0x82},
        {"CONTROL \"t\", 1, Edit, 0, 0, 0, 9, 9", kChildVisible, 0x81},
        {"CONTROL \"t\", 1, \"LISTBOX\", 0, 0, 0, 9, 9", kChildVisible, 0x83},
        {"CONTROL \"t\", 1, ScrollBar, NOT WS_VISIBLE, 0, 0, 9, 9", 0x40000000, 0x84},
        {"CONTROL \"t\", 1, \"combobox\", 0, 0, 0, 9, 9", kChildVisible, 0x85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        auto data = dialogBytes(std::string("D DIALOG 0, 0, 9, 9 BEGIN\n") + c.control + "\nEND\n");
        // Header: style, count, rectangle, three empty texts; then the control.
        ASSERT_GE(data.size(), 16u + 15u);
        // The header takes 4 + 1 + 8 + 3 = 16 bytes. In the control, the rectangle and the id fill
        // 10 bytes, so the style is at 10 and the class byte at 14.
        EXPECT_EQ(longAt(data, 16 + 10), c.style);
        EXPECT_EQ(data[16 + 14], c.classByte);
    }
    // EDITTEXT has no text argument: the id comes first, and an empty text is written. Its
    // defaults are WS_BORDER and WS_TABSTOP, so with ES_MULTILINE the style is 0x50810004.
    auto edit = dialogBytes("D DIALOG 0, 0, 9, 9 BEGIN EDITTEXT 3, 1, 2, 3, 4, ES_MULTILINE END");
    const std::vector<uint8_t> editControl = {1, 0, 2, 0, 3, 0, 4, 0, 3, 0, 0x04, 0x00, 0x81, 0x50, 0x81, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(edit.begin() + 16, edit.end()), editControl);
}

TEST(DialogTemplate, HeaderOptionsAndDefaults) {
    struct Case {
        const char* header;
        uint32_t style;
        std::vector<uint8_t> tail;  // menu, class, caption and font
    };
    // STYLE replaces the default style, while CAPTION adds to whichever style is in force:
    // 0x80880000 | 0x00C00000 is 0x80C80000. A numbered menu is written as 0xFF and a 16-bit
    // number, a named one as its name in capitals.
    const Case cases[] = {
        {"", 0x80880000, {0, 0, 0}},  // WS_POPUP | WS_BORDER | WS_SYSMENU
        {"CAPTION \"c\"", 0x80C80000, {0, 0, 'c', 0}},
        {"STYLE WS_CHILD", 0x40000000, {0, 0, 0}},
        {"STYLE WS_CHILD | DS_SETFONT FONT 9, \"A\"", 0x40000040, {0, 0, 0, 9, 0, 'A', 0}},
        {"MENU 7 CLASS \"Cls\"", 0x80880000, {0xFF, 7, 0, 'C', 'l', 's', 0, 0}},
        {"MENU main", 0x80880000, {'M', 'A', 'I', 'N', 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        auto data = dialogBytes(std::string("D DIALOG 0, 0, 9, 9 ") + c.header + " BEGIN END");
        ASSERT_GE(data.size(), 13u);
        EXPECT_EQ(longAt(data, 0), c.style);
        EXPECT_EQ(data[4], 0);
        // The tail starts after the style (4), the control count (1) and the rectangle (8), at
        // byte 13.
        EXPECT_EQ(std::vector<uint8_t>(data.begin() + 13, data.end()), c.tail);
    }
}

TEST(DialogTemplate, RefusesWhatTheBinaryCannotHold) {
    struct Case {
        const char* source;
        const char* message;
    };
    // Texts in the template end at their first zero byte, so one that holds a zero could not be
    // read back whole. Coordinates are signed 16-bit numbers: -1 is accepted in the exact-bytes
    // test, but 40000 is above 32767.
    const Case cases[] = {
        {"D DIALOG 0, 0, 9, 9 STYLE DS_SETFONT BEGIN END", "d.rc:1: DS_SETFONT needs a FONT statement"},
        {"D DIALOG 0, 0, 9, 9 CAPTION \"a\\0b\" BEGIN END", "d.rc:1: caption holds a zero byte"},
        {"D DIALOG 0, 0, 9, 9 BEGIN\n LTEXT \"a\\0\", 1, 0, 0, 1, 1 END", "d.rc:2: control text holds a zero byte"},
        {"D DIALOG 0, 0, 9, 9 BEGIN\n CONTROL \"\", 1, Gadget, 0, 0, 0, 1, 1 END", "d.rc:2: unknown control class 'Gadget'"},
        {"D DIALOG 0, 0, 9, 9 BEGIN\n ICON \"i\", 1, 0, 0 END", "d.rc:2: unknown control statement 'ICON'"},
        {"D DIALOG 0, 0, 9, 9 BEGIN\n LTEXT \"a\", 1, 0, 0, 1 END", "d.rc:2: expected ',' but found 'END'"},
        {"D DIALOG 0, 0, 9, 9 BEGIN\n LTEXT \"a\", 1, 40000, 0, 1, 1 END", "d.rc:2: x 40000 does not fit 16 bits"},
        {"D DIALOG 0, 0, 9, 9 BEGIN\n LTEXT \"a\", 1, 0, 0, 1, 1\n", "d.rc:2: missing END of the dialog's controls"},
        {"D DIALOG 0, 0, 9, 9\n TITLE \"x\" BEGIN END", "d.rc:2: unexpected 'TITLE' in a DIALOG statement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto script = parse(c.source);
        ASSERT_FALSE(script);
        EXPECT_EQ(script.error().text(), c.message);
    }

    std::string many = "D DIALOG 0, 0, 9, 9 BEGIN\n";
    for (int i = 0; i < 256; ++i) many += "LTEXT \"\", 1, 0, 0, 1, 1\n";
    auto script = parse(many + "END\n");
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error().text(), "d.rc:1: a dialog holds at most 255 controls");
}

}  // namespace
