// The binary dialog template, little-endian and packed:
//
//   DWORD style; BYTE item count; WORD x, y, cx, cy;
//   menu:    0x00 (none) | 0xFF WORD ordinal | zero-terminated name
//   class:   zero-terminated name, empty for the standard dialog class
//   caption: zero-terminated
//   font:    only with DS_SETFONT: WORD point size, zero-terminated face name
// then for each control:
//   WORD x, y, cx, cy; WORD id; DWORD style;
//   class:   one byte 0x80 button, 0x81 edit, 0x82 static, 0x83 list box,
//            0x84 scroll bar, 0x85 combo box, or a zero-terminated name
//   text:    zero-terminated
//   BYTE count of extra bytes that follow (always 0 here)
//
// Every text in it is zero-terminated, so a text holding a zero byte would
// shift every field after it: the parser refuses such texts.
#include "dialog_template.h"

#include <cctype>

namespace rc {
namespace {

constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsBorder = 0x00800000;
// Includes the bit of kWsBorder, so a caption always brings the border with it.
constexpr uint32_t kWsCaption = 0x00C00000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsGroup = 0x00020000;
constexpr uint32_t kWsTabStop = 0x00010000;
constexpr uint32_t kDsSetFont = 0x40;

// A row for each statement whose class is fixed by its keyword. parseControl() walks the table
// until a keyword matches.
struct ControlStatement {
    const char* keyword;
    // When false, the statement begins with its id and the control's text stays empty.
    bool hasText;
    uint8_t classAtom;
    uint32_t defaultStyle;  // besides WS_CHILD | WS_VISIBLE
};

// The low bits choose the kind of control within its class. DEFPUSHBUTTON's 0x01 and tab stop,
// joined with WS_CHILD | WS_VISIBLE, make 0x50010001.
constexpr ControlStatement kControlStatements[] = {
    {"LTEXT", true, kClassStatic, 0x00 | kWsGroup},
    {"CTEXT", true, kClassStatic, 0x01 | kWsGroup},
    {"RTEXT", true, kClassStatic, 0x02 | kWsGroup},
    {"PUSHBUTTON", true, kClassButton, 0x00 | kWsTabStop},
    {"DEFPUSHBUTTON", true, kClassButton, 0x01 | kWsTabStop},
    {"CHECKBOX", true, kClassButton, 0x02 | kWsTabStop},
    {"AUTOCHECKBOX", true, kClassButton, 0x03 | kWsTabStop},
    {"GROUPBOX", true, kClassButton, 0x07},
    {"EDITTEXT", false, kClassEdit, 0x00 | kWsBorder | kWsTabStop},
};

struct ClassName {
    const char* name;  // upper case
    uint8_t atom;
};

constexpr ClassName kClassNames[] = {
    {"BUTTON", kClassButton},       {"EDIT", kClassEdit},           {"STATIC", kClassStatic},
    {"LISTBOX", kClassListBox},     {"SCROLLBAR", kClassScrollBar}, {"COMBOBOX", kClassComboBox},
};

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Reads a string that will be stored zero-terminated. The lexer accepts escapes such as \0, so
// they have to be stopped here. The token is looked at before it is read so that the error points
// at the string itself.
std::string text(TokenCursor& in, std::string_view what) {
    const Token& at = in.peek();
    std::string value = in.expectString(what);
    if (value.find('\0') != std::string::npos) in.fail(at, std::string(what) + " holds a zero byte");
    return value;
}

void position(TokenCursor& in, int16_t& x, int16_t& y, int16_t& cx, int16_t& cy) {
    x = in.coordinate("x");
    in.expectComma();
    y = in.coordinate("y");
    in.expectComma();
    cx = in.coordinate("width");
    in.expectComma();
    cy = in.coordinate("height");
}

// Sets either classAtom or className, never both. A predefined class matches in any letter case,
// bare or quoted, so button and "BUTTON" both give 0x80. Any other class must be quoted, and an
// empty name is refused because it would be written as a lone zero byte.
void controlClass(TokenCursor& in, DialogControl& control) {
    const Token& at = in.peek();
    std::string name;
    if (at.kind == TokenKind::String) {
        name = text(in, "class name");
    } else if (at.kind == TokenKind::Name) {
        name = in.next().text;
    } else {
        in.failHere("expected a control class but found " + TokenCursor::describe(at));
    }
    for (const ClassName& known : kClassNames) {
        if (upper(name) == known.name) {
            control.classAtom = known.atom;
            return;
        }
    }
    if (at.kind == TokenKind::Name) in.fail(at, "unknown control class '" + name + "'");
    if (name.empty()) in.fail(at, "empty control class name");
    control.className = name;
}

// CONTROL names its class and style before the position, and both are required. The other
// statements take their class from the table and may add a style after the position.
DialogControl parseControl(TokenCursor& in) {
    const Token& keyword = in.next();
    DialogControl control;
    if (TokenCursor::isKeyword(keyword, "CONTROL")) {
        control.text = text(in, "control text");
        in.expectComma();
        control.id = in.word("control id");
        in.expectComma();
        controlClass(in, control);
        in.expectComma();
        control.style = in.style().applyTo(kWsChild | kWsVisible);
        in.expectComma();
        position(in, control.x, control.y, control.cx, control.cy);
        return control;
    }
    for (const ControlStatement& statement : kControlStatements) {
        if (!TokenCursor::isKeyword(keyword, statement.keyword)) continue;
        if (statement.hasText) {
            control.text = text(in, "control text");
            in.expectComma();
        }
        control.id = in.word("control id");
        in.expectComma();
        position(in, control.x, control.y, control.cx, control.cy);
        control.classAtom = statement.classAtom;
        // Stays as constructed when no comma follows, so the statement's default bits go through
        // the same applyTo() either way.
        StyleValue style;
        if (in.acceptPunct(',')) style = in.style();
        control.style = style.applyTo(kWsChild | kWsVisible | statement.defaultStyle);
        return control;
    }
    in.fail(keyword, "unknown control statement " + TokenCursor::describe(keyword));
}

// The low byte goes first: 0x1234 is written as 34 12.
void putWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The low word goes first, so 0x80C80040 is written as 40 00 C8 80.
void putLong(std::vector<uint8_t>& out, uint32_t value) {
    putWord(out, static_cast<uint16_t>(value));
    putWord(out, static_cast<uint16_t>(value >> 16));
}

// The text must hold no zero byte, which text() ensures for parsed strings. An empty text still
// writes its terminator.
void putText(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

}  // namespace

// The options before BEGIN may come in any order, and a repeated one replaces the earlier. The
// final style is therefore put together after END, when it is known whether CAPTION or FONT was
// given.
DialogTemplate parseDialog(TokenCursor& in) {
    // Kept as the place to report faults that show only once the whole statement has been read.
    const Token& start = in.peek();
    DialogTemplate dialog;
    position(in, dialog.x, dialog.y, dialog.cx, dialog.cy);

    std::optional<StyleValue> style;
    bool hasCaption = false, hasFont = false;
    while (!in.peekBegin()) {
        if (in.atEnd()) in.failHere("missing BEGIN of the dialog's controls");
        const Token& option = in.next();
        if (TokenCursor::isKeyword(option, "STYLE")) {
            style = in.style();
        } else if (TokenCursor::isKeyword(option, "CAPTION")) {
            dialog.caption = text(in, "caption");
            hasCaption = true;
        } else if (TokenCursor::isKeyword(option, "FONT")) {
            dialog.pointSize = in.word("point size");
            in.expectComma();
            dialog.faceName = text(in, "font face name");
            hasFont = true;
        } else if (TokenCursor::isKeyword(option, "CLASS")) {
            dialog.className = text(in, "class name");
        } else if (TokenCursor::isKeyword(option, "MENU")) {
            const Token& menu = in.next();
            // A menu name is stored in upper case. A number must fit the 16-bit ordinal of the
            // template.
            if (menu.kind == TokenKind::Name)
                dialog.menu = NameOrOrdinal{upper(menu.text), 0};
            else if (menu.kind == TokenKind::Number && menu.value <= 0xFFFF)
                dialog.menu = NameOrOrdinal{"", static_cast<uint16_t>(menu.value)};
            else
                in.fail(menu, "expected a menu name or number but found " + TokenCursor::describe(menu));
        } else {
            in.fail(option, "unexpected " + TokenCursor::describe(option) + " in a DIALOG statement");
        }
    }
    in.expectBegin("the dialog's controls");
    while (!in.acceptEnd()) {
        if (in.atEnd()) in.failHere("missing END of the dialog's controls");
        dialog.controls.push_back(parseControl(in));
    }
    // The template counts its controls in one byte, so 256 of them would be written as 0.
    if (dialog.controls.size() > 255) in.fail(start, "a dialog holds at most 255 controls");

    // A stated STYLE replaces the default instead of adding to it. Without one the default is
    // 0x80880000; a caption makes that 0x80C80000, and a font 0x80C80040.
    dialog.style = style ? style->applyTo(0) : kWsPopup | kWsBorder | kWsSysMenu;
    if (hasCaption) dialog.style |= kWsCaption;
    if (hasFont) dialog.style |= kDsSetFont;
    // STYLE can set this bit by itself. The encoder would then write a point size of 0 and an
    // empty face name.
    if ((dialog.style & kDsSetFont) && !hasFont) in.fail(start, "DS_SETFONT needs a FONT statement");
    return dialog;
}

// Relies on what parseDialog() ensures: at most 255 controls and no zero byte in a text. The
// smallest template, without menu, class, caption, font or controls, takes 4 + 1 + 8 + 1 + 1 + 1 =
// 16 bytes.
std::vector<uint8_t> encodeDialogTemplate(const DialogTemplate& dialog) {
    std::vector<uint8_t> out;
    putLong(out, dialog.style);
    out.push_back(static_cast<uint8_t>(dialog.controls.size()));
    // A negative coordinate keeps its two's complement bits, so -1 is written as FF FF.
    for (int16_t v : {dialog.x, dialog.y, dialog.cx, dialog.cy}) putWord(out, static_cast<uint16_t>(v));
    if (!dialog.menu) {
        out.push_back(0);
    } else if (dialog.menu->isName()) {
        putText(out, dialog.menu->name);
    } else {
        out.push_back(0xFF);
        putWord(out, dialog.menu->ordinal);
    }
    putText(out, dialog.className);
    putText(out, dialog.caption);
    // This bit tells whoever reads the template that the font fields follow, so the bit and the
    // fields must go together.
    if (dialog.style & kDsSetFont) {
        putWord(out, dialog.pointSize);
        putText(out, dialog.faceName);
    }
    // A push button labelled OK takes 8 + 2 + 4 + 1 + 3 + 1 = 19 bytes.
    for (const DialogControl& control : dialog.controls) {
        for (int16_t v : {control.x, control.y, control.cx, control.cy})
            putWord(out, static_cast<uint16_t>(v));
        putWord(out, control.id);
        putLong(out, control.style);
        if (control.classAtom != 0)
            out.push_back(control.classAtom);
        else
            putText(out, control.className);
        putText(out, control.text);
        out.push_back(0);
    }
    return out;
}

}  // namespace rc
