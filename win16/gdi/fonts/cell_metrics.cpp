/*
 * Turns a face's design units and a requested lfHeight into a pixel em and a TEXTMETRIC. The sign
 * of the height decides how the em is found, the em is then bounded, and textMetrics scales the
 * face's values by it before settling the descent. Nothing is kept between calls. unitsPerEm must
 * be above zero, because scaled() divides by it.
 */
#include "gdi/fonts/cell_metrics.h"

#include <algorithm>

namespace win16::gdi::fonts {

namespace {

constexpr int kDefaultCellHeight = 16;
constexpr BYTE kVariablePitchBit = 0x01;  // set means variable pitch, as the original
constexpr BYTE kVectorBit = 0x02;
constexpr BYTE kTrueTypeBit = 0x04;
constexpr BYTE kModernFamily = 0x30;

// Design units to pixels, rounding halves up as the original's rasteriser did.
int scaled(int units, int em, int unitsPerEm) {
    // Negative units count as 0, so the rounding below only meets values from 0 up. The product is
    // taken in 64 bits to keep it from overflowing int.
    long long product = (long long)std::max(units, 0) * em;
    return int((product + unitsPerEm / 2) / unitsPerEm);
}

int cellUnits(const DesignMetrics& design) {
    return design.winAscent + design.winDescent;
}

int16_t clamp16(int value) {
    return int16_t(std::clamp(value, -32768, 32767));
}

int cellOf(int16_t lfHeight) {
    return lfHeight == 0 ? kDefaultCellHeight : lfHeight;
}

int unclampedEm(const DesignMetrics& design, int16_t lfHeight) {
    int em;
    if (lfHeight < 0) {
        em = -int(lfHeight);
    } else {
        // A face without a Windows cell is treated as one em high, so the em equals the requested
        // cell height.
        int units = cellUnits(design) > 0 ? cellUnits(design) : design.unitsPerEm;
        em = int(((long long)cellOf(lfHeight) * design.unitsPerEm + units / 2) / units);
    }
    return em;
}

}  // namespace

int emPixels(const DesignMetrics& design, int16_t lfHeight) {
    return std::clamp(unclampedEm(design, lfHeight), 1, kMaxEmPixels);
}

TEXTMETRIC textMetrics(const DesignMetrics& design, int16_t lfHeight) {
    const int upem = design.unitsPerEm;
    const int em = emPixels(design, lfHeight);
    TEXTMETRIC tm{};
    int ascent = scaled(design.winAscent, em, upem);
    int descent = scaled(design.winDescent, em, upem);
    // With ascent 1854, descent 434 and 2048 units per em, a height of 13 gives em 12 and scales
    // to 11 + 3 = 14; the descent becomes 2 to keep 13. The last test stops the descent from going
    // negative.
    bool keepCell = lfHeight >= 0 && em == unclampedEm(design, lfHeight) && cellOf(lfHeight) >= ascent;
    if (keepCell) descent = cellOf(lfHeight) - ascent;
    tm.tmAscent = clamp16(ascent);
    tm.tmDescent = clamp16(descent);
    tm.tmHeight = clamp16(ascent + descent);
    tm.tmInternalLeading = clamp16(ascent + descent - em);

    // The line gap the face asks for beyond what the Windows cell already holds.
    int hheaLine = design.hheaAscent + design.hheaDescent + design.lineGap;
    // A line shorter than the Windows cell gives a negative difference, which scaled() turns into
    // a leading of 0.
    tm.tmExternalLeading = clamp16(scaled(hheaLine - cellUnits(design), em, upem));

    int average = design.avgCharWidth > 0 ? design.avgCharWidth : design.maxAdvance / 2;
    tm.tmAveCharWidth = clamp16(std::max(scaled(average, em, upem), 1));
    tm.tmMaxCharWidth = clamp16(std::max(scaled(design.maxAdvance, em, upem), int(tm.tmAveCharWidth)));
    tm.tmWeight = design.bold ? FW_BOLD : FW_NORMAL;
    tm.tmItalic = design.italic ? 1 : 0;
    tm.tmUnderlined = 0;
    tm.tmStruckOut = 0;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x80;
    tm.tmBreakChar = 0x20;
    BYTE family = design.fixedPitch ? kModernFamily : design.serif ? FF_ROMAN : FF_SWISS;
    BYTE pitch = design.fixedPitch ? 0 : kVariablePitchBit;
    BYTE technology = design.scalable ? BYTE(kVectorBit | kTrueTypeBit) : 0;
    tm.tmPitchAndFamily = BYTE(family | pitch | technology);
    tm.tmCharSet = ANSI_CHARSET;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    return tm;
}

}  // namespace win16::gdi::fonts
