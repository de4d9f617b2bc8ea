// Warning boxes for every failure the module shows, and the explanation of an
// MCI or bitmap-driver result as the second line of such a box.
#pragma once

#include "win16/windows.h"

// A code of 0 shows nothing. A null extraText leaves its line out; an empty one
// gives an empty line.
void ReportError(LONG code, LPCSTR message, LPCSTR extraText);

// Writes "MCI Error. ..." or "DIB Error. ..." into the 256-byte extraText for a
// code of those ranges; any other code, or a null buffer, leaves it as it was.
void AppendMciErrorText(const LONG* code, LPSTR extraText);
