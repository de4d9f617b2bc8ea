// The header band both dialogs carry: a raised panel, the maker's logo and the
// product wordmark, all owner-drawn buttons whose control id says what to draw.
//
// Control id of a decoration:
//   bits 0-7   free (for a bitmap, part of its resource id)
//   bits 8-11  kind: 1 raised box, 2 bitmap; any other kind draws nothing
//   bit 12     raised box: black frame on the edge, bevel inside it;
//              bitmap: stretched to the whole item
//   bit 13     bitmap: fitted by powers of two, centred
//   bit 14     clear; id | 0x4000 is the resource id of the bitmap's mask
#pragma once

#include "win16/windows.h"

#define decorationKindRaisedBox 1
#define decorationKindBitmap 2

#define decorationFrameOrFill 0x1000
#define decorationFit 0x2000
#define decorationMaskBit 0x4000

// WM_DRAWITEM of either dialog. Only a draw of the entire item paints: focus and
// selection changes leave the decoration as it is.
void DrawItemDispatch(HWND dialog, FarPtr<DRAWITEMSTRUCT> item);

// A two-pixel bevel, light at the top and left, dark at the bottom and right; the
// inside is left alone. A null dialog draws nothing, as for DrawMaskedBitmap.
void DrawRaisedBox(HWND dialog, HDC dc, const RECT* item, UINT id);

// The bitmap of resource `id`, clipped to its mask when the module has one. The
// clip region stays selected in `dc` afterwards.
void DrawMaskedBitmap(HWND dialog, HDC dc, const RECT* item, UINT id);

// The region of the 0 (black) pixels of a monochrome bitmap; 0 for a null bitmap,
// for one past 32767 bits (rows counted in whole words), or when no memory is
// left for its bits: the caller then draws unclipped.
HRGN BuildMaskRegion(HBITMAP mask);

// Nonzero when bit n of the bits is set; the leftmost pixel is the top bit of
// its byte. n is never negative.
BYTE TestMaskBit(const BYTE* bits, int16_t n);
