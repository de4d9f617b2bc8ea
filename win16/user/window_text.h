// Window texts travel in WM_SETTEXT and WM_GETTEXT as far pointers, as on the
// original, so a window procedure of any module can read and fill them.
#pragma once

#include <string>

#include "win16/windows.h"

namespace win16::user {

// The zero-terminated text at a far pointer, cut at the end of its block; null
// reads as the empty text. An invalid far pointer faults.
std::string readFarText(LPARAM farText);
// Copies as much of `text` as fits, terminated, into the `size` bytes at a far
// pointer; the count of characters copied.
LRESULT writeFarText(const std::string& text, WPARAM size, LPARAM farBuffer);

}  // namespace win16::user
