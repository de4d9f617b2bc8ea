// Static texts that show a font of their own. A control's id is also the id of
// its "FSTL" style resource: point size (signed 16-bit; 0 keeps the height),
// weight / 4 (0 keeps the weight) and a zero-terminated face name.
#pragma once

#include "win16/windows.h"

// Gives control `id` of the dialog a font derived from its current one by its
// style. Without a style resource the control keeps its font.
void SetControlFont(HWND dialog, int16_t id);

// Deletes the font SetControlFont gave the control, and gives the control back
// the font it had before. A control that never got a font of its own keeps its
// font: the dialog's font is not ours to delete.
void ReleaseControlFont(HWND dialog, int16_t id);

// Copies the module's resource of that type and integer id into a new locked
// block of its size plus one byte, the last one 0, for the caller to release
// with FreeLocked. Its size, or 0 (and a null block) when there is no such
// resource, it is empty or no memory is left.
WORD LoadStyleResource(LPCSTR type, int16_t id, FarPtr<BYTE>* block);

// Derives the font from the control's current one: the point size in the low
// word of `style`, the weight / 4 in its high word, the face name unless null.
void ApplyControlFont(HWND dialog, int16_t id, DWORD style, LPCSTR face);

// A character height of `points` points for a display whose default font is
// tmHeight pixels high: -((points * tmHeight) / 13), in 16-bit arithmetic.
int16_t StyleFontHeight(int16_t points, int16_t tmHeight);
