/*
 * Checks the progress line as pure text through render, and as terminal output through a bar that
 * writes to a string stream. The stream is read only after the bar has gone out of scope, so
 * whatever its destructor writes is included.
 */
#include "progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using qm5host::ProgressBar;

TEST(ProgressBar, RendersTheShareOfRowsDone) {
    // The bar has 30 cells, so 288 of 576 fills 15. Rows done are held between 0 and the total;
    // with a total of 0 or less there is no share to show.
    struct Case {
        long done, total;
        const char* text;
    } cases[] = {
        {0, 576, "acquiring [                              ] 0% (0 of 576 rows)"},
        {288, 576, "acquiring [###############               ] 50% (288 of 576 rows)"},
        {576, 576, "acquiring [##############################] 100% (576 of 576 rows)"},
        {900, 576, "acquiring [##############################] 100% (576 of 576 rows)"},
        {-3, 576, "acquiring [                              ] 0% (0 of 576 rows)"},
        {7, 0, "acquiring: row 7"},
        {7, -2, "acquiring: row 7"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressBar::render(c.done, c.total), c.text) << c.done << "/" << c.total;
}

TEST(ProgressBar, RedrawsOneLineOnlyWhenItChangesAndEndsIt) {
    std::ostringstream out;
    {
        ProgressBar bar(out, true);
        bar.update(0, 1000);
        bar.update(1, 1000);  // still 0%, but the count shows
        bar.update(1, 1000);  // nothing new
        bar.update(1000, 1000);
    }
    std::string text = out.str();
    // Four updates give three redraws, because the third repeats the second.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 3) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST(ProgressBar, OffATerminalWritesNothing) {
    std::ostringstream out;
    {
        ProgressBar bar(out, false);
        bar.update(3, 10);
        bar.finish();
    }
    EXPECT_EQ(out.str(), "");
}

}  // namespace
