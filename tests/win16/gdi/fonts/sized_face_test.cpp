// Run as its own program: fontconfig reads its configuration once per process,
// and this one must see a system with no fonts at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi/font_engine.h"
#include "win16/testing.h"

namespace win16::gdi::fonts {
namespace {

// Initialising a namespace-scope variable makes setenv run before main, ahead of the first
// fontconfig call. Only that side effect matters, since the value is never read.
[[maybe_unused]] const bool kNoFonts =
    setenv("FONTCONFIG_FILE", QM5_SOURCE_DIR "/tests/win16/gdi/fonts/no_fonts.conf", 1) == 0;

LOGFONT logFont(const char* face, int16_t height, int16_t weight) {
    LOGFONT font;
    std::memset(&font, 0, sizeof font);
    font.lfHeight = height;
    font.lfWeight = weight;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE);
    return font;
}

TEST(FontStandIn, WithNoFontsEveryRequestGetsBoxes) {
    win16::testing::clearTrace();
    auto font = openFont(logFont("System", 16, FW_BOLD));
    EXPECT_TRUE(fileOf(*font).empty());
    EXPECT_EQ(metricsOf(*font).tmHeight, 16);
    // The boxes keep the requested cell of 16 pixels, so layout code still gets consistent
    // metrics.
    EXPECT_EQ(metricsOf(*font).tmAscent + metricsOf(*font).tmDescent, 16);
    auto lines = win16::testing::traceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr("\"System\""));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("served by " + familyOf(*font)));

    EXPECT_EQ(textWidth(*font, ""), 0);
    // A and B have the same advance here, which a proportional face would not promise.
    EXPECT_EQ(textWidth(*font, "AB"), 2 * textWidth(*font, "A"));
    TextMask boxes = renderText(*font, "A B");
    EXPECT_EQ(boxes.width, textWidth(*font, "A B"));
    EXPECT_EQ(boxes.height, 16);
    // A space stays blank even among boxes, so the ink in this run comes from the two letters.
    auto inked = std::count_if(boxes.coverage.begin(), boxes.coverage.end(), [](uint8_t c) { return c; });
    EXPECT_GT(inked, 0);
    TextMask blank = renderText(*font, " ");
    EXPECT_TRUE(std::all_of(blank.coverage.begin(), blank.coverage.end(), [](uint8_t c) { return c == 0; }));
}

}  // namespace
}  // namespace win16::gdi::fonts
