/*
 * Opens fonts from LOGFONT requests through the whole engine and checks what comes back: the file
 * chosen, the TEXTMETRIC, text widths and rendered masks. Expected values come mostly from
 * relations between these results, such as a mask being as wide as textWidth says and as high as
 * tmHeight, so few pixel numbers are fixed. Fallbacks are seen through the trace, which the
 * fixture empties before each test because some tests count its lines. The Liberation fonts must
 * be installed, since files and some sizes are named outright.
 */
#include "gdi/font_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "win16/testing.h"

namespace win16::gdi::fonts {
namespace {

using ::testing::HasSubstr;

// A negative height asks for an em size, a positive one for a cell height, and 0 for the default.
// Fields not assigned here, such as the precision and quality ones, keep the 0x55 junk, so the
// engine's answers must not hang on them.
LOGFONT logFont(const char* face, int16_t height, int16_t weight = FW_NORMAL, bool italic = false) {
    LOGFONT font;
    std::memset(&font, 0x55, sizeof font);
    font.lfHeight = height;
    font.lfWidth = 0;
    font.lfEscapement = 0;
    font.lfOrientation = 0;
    font.lfWeight = weight;
    font.lfItalic = italic ? 1 : 0;
    font.lfUnderline = 0;
    font.lfStrikeOut = 0;
    font.lfCharSet = ANSI_CHARSET;
    font.lfPitchAndFamily = 0;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return font;
}

// Points at the logical 96 pixels per inch, as a program asks for them.
int16_t points(int pt) {
    // Adding 36, half of 72, rounds to the nearest pixel: 10 points give (960 + 36) / 72 = 13,
    // returned as -13 to mean the em and not the cell.
    return int16_t(-((pt * 96 + 36) / 72));
}

std::string fileName(const Font& font) {
    const std::string& path = fileOf(font);
    // With no slash in the path, npos + 1 wraps to 0 and the whole string is returned.
    return path.substr(path.find_last_of('/') + 1);
}

int ink(const TextMask& mask) {
    // Any coverage above 0 counts, so even the faintest edge pixel is ink.
    return int(std::count_if(mask.coverage.begin(), mask.coverage.end(), [](uint8_t c) { return c != 0; }));
}

class FontEngine : public ::testing::Test {
protected:
    void SetUp() override { win16::testing::clearTrace(); }
};

TEST_F(FontEngine, ServesFacesByNameWeightAndSlant) {
    struct Case {
        const char* face;
        int16_t weight;
        bool italic;
        const char* family;
        const char* file;
    };
    const Case cases[] = {
        {"Arial", FW_NORMAL, false, "Liberation Sans", "LiberationSans-Regular.ttf"},
        {"arial", FW_BOLD, false, "Liberation Sans", "LiberationSans-Bold.ttf"},
        {"Arial", 900, true, "Liberation Sans", "LiberationSans-BoldItalic.ttf"},
        {"Times New Roman", FW_NORMAL, false, "Liberation Serif", "LiberationSerif-Regular.ttf"},
        {"Times New Roman", FW_NORMAL, true, "Liberation Serif", "LiberationSerif-Italic.ttf"},
        {"System", FW_NORMAL, false, "Liberation Sans", "LiberationSans-Bold.ttf"},
        {"System", FW_BOLD, false, "Liberation Sans", "LiberationSans-Bold.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight));
        auto font = openFont(logFont(c.face, -13, c.weight, c.italic));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(familyOf(*font), c.family);
        EXPECT_EQ(fileName(*font), c.file);
        // The metrics describe the face served and not the request: weight 900 gets the Bold file
        // and must report 700, and System asked at normal weight must report bold.
        EXPECT_EQ(metricsOf(*font).tmWeight, std::strstr(c.file, "Bold") ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(metricsOf(*font).tmItalic, std::strstr(c.file, "Italic") ? 1 : 0);
    }
    EXPECT_THAT(win16::testing::traceLines(), ::testing::IsEmpty());
}

TEST_F(FontEngine, NoNameServesTheGenericFamilyOfThePitchAndFamily) {
    for (BYTE family : {BYTE(FF_ROMAN), BYTE(FF_SWISS), BYTE(0)}) {
        SCOPED_TRACE(int(family));
        LOGFONT request = logFont("", -13);
        // The family sits in the high four bits and the pitch in the low ones, so the two combine
        // freely, and masking with 0xF0 below gets the family back. Family 0 states no preference
        // and is expected to end up as FF_SWISS.
        request.lfPitchAndFamily = family | VARIABLE_PITCH;
        auto font = openFont(request);
        BYTE served = metricsOf(*font).tmPitchAndFamily & 0xF0;
        EXPECT_EQ(served, family == FF_ROMAN ? FF_ROMAN : FF_SWISS);
        EXPECT_FALSE(fileOf(*font).empty());
    }
    EXPECT_THAT(win16::testing::traceLines(), ::testing::IsEmpty());
}

TEST_F(FontEngine, UnknownFaceFallsBackToTheDefaultSansWithATrace) {
    auto font = openFont(logFont("Qm5 Unknown Face", -13));
    EXPECT_FALSE(fileOf(*font).empty());
    EXPECT_EQ(metricsOf(*font).tmPitchAndFamily & 0xF0, FF_SWISS);
    auto lines = win16::testing::traceLines();
    // This has to be an ASSERT, because indexing lines[0] on an empty vector is undefined.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("\"Qm5 Unknown Face\""));
    EXPECT_THAT(lines[0], HasSubstr("served by " + familyOf(*font)));
    EXPECT_THAT(lines[0], HasSubstr(fileOf(*font)));
}

TEST_F(FontEngine, OverlongFaceNameIsCutAtThirtyOneCharacters) {
    LOGFONT request = logFont("", -13);
    // All 32 bytes are filled, leaving no terminator. The closing quote expected straight after
    // the 31st Q shows that nothing beyond it was taken.
    std::memset(request.lfFaceName, 'Q', LF_FACESIZE);
    auto font = openFont(request);
    EXPECT_FALSE(fileOf(*font).empty());
    auto lines = win16::testing::traceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("\"" + std::string(LF_FACESIZE - 1, 'Q') + "\""));
}

TEST_F(FontEngine, SystemFontHasTheSixteenPixelCell) {
    for (int16_t height : {int16_t(16), int16_t(0)}) {
        // Kept by value, because the font pointer is a temporary that ends with this statement.
        const TEXTMETRIC tm = metricsOf(*openFont(logFont("System", height, FW_BOLD)));
        EXPECT_EQ(tm.tmHeight, 16);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, 16);
        EXPECT_EQ(tm.tmWeight, FW_BOLD);
        // The mask keeps the family and bit 0, which despite its Windows name TMPF_FIXED_PITCH is
        // set for a variable-pitch font.
        EXPECT_EQ(tm.tmPitchAndFamily & 0xF1, FF_SWISS | 0x01);
    }
}

TEST_F(FontEngine, MetricsHoldTogetherAndGrowWithTheSize) {
    for (const char* face : {"Arial", "Times New Roman"}) {
        // Starts at zero for each face, so the first size has something to grow from. Only
        // tmHeight must grow strictly; the other values may round to the same pixel at
        // neighbouring sizes.
        TEXTMETRIC previous{};
        for (int pt : {9, 10, 12, 18}) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(pt) + "pt");
            const int16_t height = points(pt);
            TEXTMETRIC tm;
            std::memset(&tm, 0x55, sizeof tm);
            tm = metricsOf(*openFont(logFont(face, height)));
            EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
            // Internal leading is the cell minus the em. At 10 points Arial has a cell of 15 and a
            // height of -13, which leaves 2.
            EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight + height);  // height is minus the em
            EXPECT_GE(tm.tmInternalLeading, 0);
            EXPECT_GE(tm.tmExternalLeading, 0);
            EXPECT_GT(tm.tmAveCharWidth, 0);
            EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
            EXPECT_EQ(tm.tmPitchAndFamily & 0x01, 0x01);  // variable pitch
            EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, std::strcmp(face, "Arial") == 0 ? FF_SWISS : FF_ROMAN);
            EXPECT_EQ(tm.tmDefaultChar, 0x80);
            EXPECT_GT(tm.tmHeight, previous.tmHeight);
            EXPECT_GE(tm.tmAscent, previous.tmAscent);
            EXPECT_GE(tm.tmDescent, previous.tmDescent);
            EXPECT_GE(tm.tmAveCharWidth, previous.tmAveCharWidth);
            EXPECT_GE(tm.tmMaxCharWidth, previous.tmMaxCharWidth);
            previous = tm;
        }
    }
}

TEST_F(FontEngine, ArialTenPointMatchesItsMetricTwin) {
    // The original gave 16 / 13 / 3 from its hinted cell; scaling the Windows
    // ascent and descent of the face gives one pixel less above the baseline.
    const TEXTMETRIC tm = metricsOf(*openFont(logFont("Arial", points(10))));
    EXPECT_EQ(tm.tmHeight, 15);
    EXPECT_EQ(tm.tmAscent, 12);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
}

TEST_F(FontEngine, PositiveHeightIsTheCellHeight) {
    for (const char* face : {"Arial", "Times New Roman", "System"}) {
        // Each height is tried because ascent and descent are whole pixels, and a rounding slip in
        // their sum may show at some sizes only.
        for (int16_t height = 6; height <= 48; ++height) {
            EXPECT_EQ(metricsOf(*openFont(logFont(face, height))).tmHeight, height) << face;
        }
    }
}

TEST_F(FontEngine, TextWidthIsTheSumOfAdvances) {
    auto font = openFont(logFont("Arial", points(10)));
    EXPECT_EQ(textWidth(*font, ""), 0);
    const int a = textWidth(*font, "A");
    const int v = textWidth(*font, "V");
    EXPECT_GT(a, 0);
    // A and V are a classic kerning pair, so kerning would make the run narrower than its parts.
    // Exact sums also mean that each advance is a whole pixel, with no fraction carried along the
    // run.
    EXPECT_EQ(textWidth(*font, "AV"), a + v);  // no kerning
    EXPECT_EQ(textWidth(*font, "AVAV"), 2 * (a + v));
    EXPECT_GT(textWidth(*font, "AV "), a + v);
    EXPECT_GT(textWidth(*openFont(logFont("Arial", points(18))), "AV"), a + v);
}

TEST_F(FontEngine, HugeRequestsStayWithinSixteenBits) {
    // The magnitude 32768 does not fit in int16_t, so negating the height in 16 bits would leave
    // it negative.
    auto font = openFont(logFont("Arial", -32768));
    const TEXTMETRIC& tm = metricsOf(*font);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmHeight, 0);
    std::string wide(200, 'W');
    // The sum of 200 such advances is far beyond 32767, and the width must stop at the limit
    // instead of wrapping.
    EXPECT_EQ(textWidth(*font, wide), INT16_MAX);
}

TEST_F(FontEngine, RenderedMaskIsTheCellOfTheRun) {
    struct Case {
        const char* face;
        bool italic;
        std::string text;
    };
    const Case cases[] = {
        {"Arial", false, "Hello"},
        {"Times New Roman", false, "Qm5 Capture \xA9"},
        // Italics lean past the ends of the run; accents and descenders reach the cell's edges.
        {"Times New Roman", true, "fjf\xC5\xC7"},
        {"Arial", true, "\xC5j"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto font = openFont(logFont(c.face, points(12), FW_NORMAL, c.italic));
        TextMask mask = renderText(*font, c.text);
        // The mask is exactly the run's advance width by the cell height. Ink that leans outside
        // must not widen it, or the mask would no longer match the measured text.
        EXPECT_EQ(mask.width, textWidth(*font, c.text));
        EXPECT_EQ(mask.height, metricsOf(*font).tmHeight);
        EXPECT_EQ(mask.coverage.size(), size_t(mask.width) * size_t(mask.height));
        EXPECT_GT(ink(mask), 0);
    }
    auto font = openFont(logFont("Arial", points(12)));
    EXPECT_EQ(renderText(*font, "").coverage.size(), 0u);
    EXPECT_EQ(ink(renderText(*font, "   ")), 0);
}

TEST_F(FontEngine, BlankRunBetweenGlyphsHasNoInk) {
    auto font = openFont(logFont("Arial", points(12)));
    const int bar = textWidth(*font, "l");
    const int gap = textWidth(*font, "      ");
    TextMask mask = renderText(*font, "l      l");
    int inGap = 0;
    int beside = 0;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            bool lit = mask.coverage[size_t(y) * mask.width + x] != 0;
            // The second l starts at bar + gap. One pixel at each end of the gap is left out,
            // since a smoothed edge may spill over there.
            if (x >= bar + 1 && x < bar + gap - 1) inGap += lit;
            else beside += lit;
        }
    }
    EXPECT_EQ(inGap, 0);
    EXPECT_GT(beside, 0);
}

TEST_F(FontEngine, GlyphsSitOnTheBaseline) {
    auto font = openFont(logFont("Arial", points(18)));
    const TEXTMETRIC& tm = metricsOf(*font);
    TextMask mask = renderText(*font, "x");
    int xBottom = -1;
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            // Rows run downwards, so the last write is the lowest one. The threshold of 128
            // ignores a faint smoothed row below the baseline, and xBottom stays -1 if nothing is
            // dark enough.
            if (mask.coverage[size_t(y) * mask.width + x] > 128) xBottom = y;
        }
    }
    // Rows 0 to tmAscent - 1 lie above the baseline, so an ascent of 12 would put the last one at
    // row 11.
    EXPECT_EQ(xBottom, tm.tmAscent - 1);  // an x stands on the baseline and goes no lower
}

TEST_F(FontEngine, TradeMarkByteDrawsTheTradeMarkSign) {
    auto font = openFont(logFont("Times New Roman", points(18)));
    // In Windows-1252 0x99 is the trade mark sign, while in Latin-1 it is a control code. Read as
    // Latin-1 it would have no glyph and look like the undefined byte below, hence the comparison
    // of the two masks.
    TextMask tradeMark = renderText(*font, "\x99");
    TextMask undefined = renderText(*font, "\x81");  // no character: the .notdef box
    EXPECT_GT(ink(tradeMark), 0);
    EXPECT_NE(tradeMark.width, 0);
    EXPECT_NE(tradeMark.coverage, undefined.coverage);
}

}  // namespace
}  // namespace win16::gdi::fonts
