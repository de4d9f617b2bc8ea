/*
 * Checks how a font's design units become pixel metrics for a requested lfHeight. A negative
 * height asks for an em size, a positive one for the height of the whole cell, and zero for a
 * default. The tests feed hand-made DesignMetrics to emPixels and textMetrics and compare the
 * rounded fields of the resulting TEXTMETRIC.
 */
#include "gdi/fonts/cell_metrics.h"

#include <gtest/gtest.h>

namespace win16::gdi::fonts {
namespace {

// The shape of Arial and its metric twins: a Windows cell of 2288 units per 2048.
DesignMetrics arialLike() {
    DesignMetrics design;
    design.unitsPerEm = 2048;
    design.winAscent = 1854;
    design.winDescent = 434;
    design.hheaAscent = 1854;
    design.hheaDescent = 434;
    design.lineGap = 67;
    design.avgCharWidth = 904;
    design.maxAdvance = 4096;
    return design;
}

TEST(CellMetrics, ScalesTheWindowsCell) {
    struct Case {
        int16_t lfHeight;
        int em, height, ascent, descent, internalLeading, externalLeading, aveCharWidth;
    };
    // For -13 the em is 13 pixels: ascent 1854 * 13 / 2048 = 11.77 gives 12, descent 2.75 gives 3,
    // and the cell of 15 exceeds the em by an internal leading of 2. For 16 the em is 16 * 2048 /
    // 2288 = 14.3, so 14. At -1 the average width would round to 0 but is held at 1.
    const Case cases[] = {
        {-13, 13, 15, 12, 3, 2, 0, 6},    // 10 points
        {-12, 12, 14, 11, 3, 2, 0, 5},    // 9 points
        {-24, 24, 27, 22, 5, 3, 1, 11},   // 18 points: the line gap starts to show
        {16, 14, 16, 13, 3, 2, 0, 6},     // a cell height
        {0, 14, 16, 13, 3, 2, 0, 6},      // the default cell
        {-1, 1, 1, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lfHeight);
        EXPECT_EQ(emPixels(arialLike(), c.lfHeight), c.em);
        TEXTMETRIC tm = textMetrics(arialLike(), c.lfHeight);
        EXPECT_EQ(tm.tmHeight, c.height);
        EXPECT_EQ(tm.tmAscent, c.ascent);
        EXPECT_EQ(tm.tmDescent, c.descent);
        EXPECT_EQ(tm.tmInternalLeading, c.internalLeading);
        EXPECT_EQ(tm.tmExternalLeading, c.externalLeading);
        EXPECT_EQ(tm.tmAveCharWidth, c.aveCharWidth);
    }
}

TEST(CellMetrics, PositiveHeightIsTheCellWhateverTheRounding) {
    // Rounding each part separately can miss the requested cell. For height 4 the em of 3.58
    // rounds to 4, its ascent of 3.62 to 4 and its descent of 0.85 to 1, which adds up to 5.
    for (int16_t height = 1; height <= 200; ++height) {
        EXPECT_EQ(textMetrics(arialLike(), height).tmHeight, height);
    }
}

TEST(CellMetrics, ExternalLeadingIsTheGapBeyondTheCellNeverNegative) {
    DesignMetrics design;
    design.unitsPerEm = 1000;
    design.winAscent = 800;
    design.winDescent = 200;
    design.hheaAscent = 800;
    design.hheaDescent = 200;
    design.lineGap = 100;
    // The cell and the typographic line are both 1000 units, so the whole gap of 100 remains: 100
    // * 20 / 1000 = 2 pixels.
    EXPECT_EQ(textMetrics(design, -20).tmExternalLeading, 2);
    design.winAscent = 1000;  // the cell already holds more than the typographic line
    // The cell is now 1200 units, 200 more than the line. That uses up the gap of 100, and the
    // negative remainder becomes 0.
    EXPECT_EQ(textMetrics(design, -20).tmExternalLeading, 0);
}

TEST(CellMetrics, HugeRequestsAreClampedNotWrapped) {
    // These are the limits of int16_t; -32768 has no positive counterpart in that type, so
    // negating it there would overflow.
    for (int16_t height : {int16_t(-32768), int16_t(32767)}) {
        SCOPED_TRACE(height);
        EXPECT_EQ(emPixels(arialLike(), height), kMaxEmPixels);
        TEXTMETRIC tm = textMetrics(arialLike(), height);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GT(tm.tmHeight, 1000);
        EXPECT_LT(tm.tmHeight, 2000);
    }
}

TEST(CellMetrics, DescribesPitchFamilyAndStyle) {
    struct Case {
        bool fixedPitch, serif, bold, italic;
        // The family sits in the high four bits and the pitch flags in the low ones.
        BYTE pitchAndFamily;
        int16_t weight;
    };
    const Case cases[] = {
        {false, false, false, false, FF_SWISS | 0x07, FW_NORMAL},
        {false, true, true, false, FF_ROMAN | 0x07, FW_BOLD},
        {true, false, false, true, 0x30 | 0x06, FW_NORMAL},  // fixed pitch: bit 0 clear
    };
    for (const Case& c : cases) {
        DesignMetrics design = arialLike();
        design.fixedPitch = c.fixedPitch;
        design.serif = c.serif;
        design.bold = c.bold;
        design.italic = c.italic;
        TEXTMETRIC tm = textMetrics(design, -13);
        EXPECT_EQ(tm.tmPitchAndFamily, c.pitchAndFamily);
        EXPECT_EQ(tm.tmWeight, c.weight);
        EXPECT_EQ(tm.tmItalic, c.italic ? 1 : 0);
        EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
        EXPECT_EQ(tm.tmFirstChar, 0x20);
        EXPECT_EQ(tm.tmLastChar, 0xFF);
        EXPECT_EQ(tm.tmBreakChar, 0x20);
        EXPECT_EQ(int(tm.tmDigitizedAspectX), 96);  // a copy: packed at an odd offset
        EXPECT_EQ(int(tm.tmDigitizedAspectY), 96);
    }
}

}  // namespace
}  // namespace win16::gdi::fonts
