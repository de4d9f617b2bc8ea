// Dialog templates: the DIALOG statement and the binary form the dialog
// manager reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "resource.h"
#include "token_cursor.h"

namespace rc {

// Class bytes that stand for the predefined control classes.
inline constexpr uint8_t kClassButton = 0x80;
inline constexpr uint8_t kClassEdit = 0x81;
inline constexpr uint8_t kClassStatic = 0x82;
inline constexpr uint8_t kClassListBox = 0x83;
inline constexpr uint8_t kClassScrollBar = 0x84;
inline constexpr uint8_t kClassComboBox = 0x85;

struct DialogControl {
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    uint32_t style = 0;
    uint8_t classAtom = 0;  // 0: the class is className
    std::string className;
    std::string text;
};

struct DialogTemplate {
    uint32_t style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::optional<NameOrOrdinal> menu;
    std::string className;  // empty: the standard dialog class
    std::string caption;
    uint16_t pointSize = 0;  // with faceName, written when the style has DS_SETFONT
    std::string faceName;
    std::vector<DialogControl> controls;
};

// Reads a DIALOG statement from its position and size to its END.
DialogTemplate parseDialog(TokenCursor& in);

std::vector<uint8_t> encodeDialogTemplate(const DialogTemplate& dialog);

}  // namespace rc
