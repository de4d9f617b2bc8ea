// The binary DIALOG resource, read into plain values the dialog manager builds
// windows from. The reader never trusts the bytes: every field is checked against
// the resource's size, so a damaged template is refused rather than overrun.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win16/windows.h"

namespace win16::user {

struct DialogItem {
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    WORD id = 0;
    DWORD style = 0;
    std::string className;  // the predefined classes by their lower-case names
    std::string text;
};

struct DialogTemplate {
    DWORD style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string className;                 // empty: the standard dialog class
    std::string caption;
    bool hasFont = false;  // DS_SETFONT: pointSize and faceName are set
    WORD pointSize = 0;
    std::string faceName;
    std::vector<DialogItem> items;
};

// The template, or nothing with the reason in `error`.
std::optional<DialogTemplate> readDialogTemplate(std::span<const BYTE> bytes, std::string* error);

}  // namespace win16::user
