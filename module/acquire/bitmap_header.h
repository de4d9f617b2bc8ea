// Reading the bitmap header of the captured frame once it is in memory. The
// header buffer is 40 bytes, the size of the info form; a header whose 32-bit
// size is exactly 40 is read as the info form, any other as the core form.
//
// Each accessor sets its result to 0 before writing the value and answers a
// status of 0: they read fixed offsets below 36 and cannot fail. Whether the
// header is one the module can deliver is the caller's business.
#pragma once

#include "win16/windows.h"

#define dibHeaderBufferSize 40
#define dibInfoHeaderSize 40L
#define dibCoreHeaderSize 12L

WORD GetDibBitCount(const BYTE* header, WORD* bitCount);
WORD GetDibWidth(const BYTE* header, WORD* width);
// The low 16 bits of the height; callers take them as signed.
WORD GetDibHeight(const BYTE* header, WORD* height);
// A biClrUsed whose low half is 0 counts as absent: the count then follows from
// the bit count (2, 16 or 256 for 1, 4 and 8 bits, none for any other depth).
WORD GetDibColorCount(const BYTE* header, WORD* colorCount);
// The colour table's bytes: 4 per entry in the info form, 3 in the core form. A
// table too large for 16 bits (16384 entries or more) reports 0xFFFF, which no
// info-form table can measure, so it can never pass for a small table.
WORD GetDibPaletteSize(const BYTE* header, WORD* paletteSize);
