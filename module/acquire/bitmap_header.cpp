// The five bitmap header accessors. The buffer is read byte by byte, little-endian,
// so it may lie at any address.
#include "acquire/bitmap_header.h"

// Each accessor picks an offset by the header's form and reads 16 bits there, so the upper half of
// a 32-bit info field is ignored. Palette size builds on the colour count, which falls back on the
// bit count.
#define infoBitCountOffset 14
#define infoHeightOffset 8
#define infoClrUsedOffset 32
#define coreBitCountOffset 10
#define coreHeightOffset 6
// Shared by both forms, since the width directly follows the 4-byte size.
#define widthOffset 4

static WORD WordAt(const BYTE* header, int offset)
{
    return (WORD)(header[offset] | (header[offset + 1] << 8));
}

static BOOL IsInfoForm(const BYTE* header)
{
    // Both halves count: a size of 0x10028 is not taken for 40.
    return MAKELONG(WordAt(header, 0), WordAt(header, 2)) == dibInfoHeaderSize;
}

WORD GetDibBitCount(const BYTE* header, WORD* bitCount)
{
    *bitCount = 0;
    *bitCount = WordAt(header, IsInfoForm(header) ? infoBitCountOffset : coreBitCountOffset);
    return 0;
}

WORD GetDibWidth(const BYTE* header, WORD* width)
{
    *width = 0;
    *width = WordAt(header, widthOffset);
    return 0;
}

WORD GetDibHeight(const BYTE* header, WORD* height)
{
    *height = 0;
    *height = WordAt(header, IsInfoForm(header) ? infoHeightOffset : coreHeightOffset);
    return 0;
}

WORD GetDibColorCount(const BYTE* header, WORD* colorCount)
{
    WORD bitCount;
    WORD status;

    *colorCount = 0;
    // The form is tested first because offset 32 lies beyond a 12-byte core header.
    if (IsInfoForm(header) && WordAt(header, infoClrUsedOffset) != 0) {
        *colorCount = WordAt(header, infoClrUsedOffset);
        return 0;
    }
    status = GetDibBitCount(header, &bitCount);
    switch (bitCount) {
    case 1:
        *colorCount = 2;
        break;
    case 4:
        *colorCount = 16;
        break;
    case 8:
        *colorCount = 256;
        break;
    }
    return status;
}

WORD GetDibPaletteSize(const BYTE* header, WORD* paletteSize)
{
    WORD colorCount;
    WORD status;
    DWORD bytes;

    *paletteSize = 0;
    status = GetDibColorCount(header, &colorCount);
    // Widened before multiplying: 256 info entries give 1024 bytes, but 65535 give 262140, which a
    // WORD would truncate.
    bytes = (DWORD)colorCount * (IsInfoForm(header) ? 4 : 3);
    *paletteSize = bytes > 0xFFFF ? 0xFFFF : (WORD)bytes;
    return status;
}
