// Numbers in trace lines and faults: "0x" and upper-case digits, padded to the
// width of the value's type, so that a handle always reads as four digits and a
// far pointer as eight, whichever module reports it.
#pragma once

#include <string>

#include "win16/windows.h"

namespace win16 {

// Handles, selectors, flags: "0x01A2".
std::string hexWord(WORD value);
// Far pointers, far procedures, raster operations: "0x01A20004".
std::string hexDword(DWORD value);

}  // namespace win16
