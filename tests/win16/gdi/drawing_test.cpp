/*
 * Checks lines, rectangles, fills, single pixels and clipping by drawing on small canvases and
 * comparing the result with character pictures. The pen, brush, current position and clip region
 * all live in the DC, so a test selects them first, draws, and then reads the pixels. Reads are
 * clipped as well, which is why some tests remove the clip before looking at what was drawn.
 */
#include <array>
#include <cstdlib>

#include "gdi_test.h"

namespace {

class DrawingTest : public GdiTest {};

TEST_F(DrawingTest, LinesPaintEveryPixelButTheEndPoint) {
    struct Case {
        // Both horizontal directions, a vertical, two diagonals, a shallow and a steep slope, and
        // a line of no length.
        POINT from, to;
    } cases[] = {
        {{1, 1}, {6, 1}}, {{6, 1}, {1, 1}}, {{2, 0}, {2, 6}}, {{0, 0}, {6, 6}},
        {{6, 0}, {0, 6}}, {{0, 2}, {6, 5}}, {{5, 6}, {1, 0}}, {{3, 3}, {3, 3}},
    };
    for (const Case& c : cases) {
        Canvas canvas(7, 7);
        MoveTo(canvas.dc, c.from.x, c.from.y);
        ASSERT_TRUE(LineTo(canvas.dc, c.to.x, c.to.y));
        int painted = 0;
        for (const std::string& row : canvas.rows())
            for (char p : row) painted += p == '#';
        // A line advances one pixel per step along its longer axis and omits the last, so the
        // count equals the longer distance: (0,2) to (6,5) paints 6 pixels.
        int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
        std::string what = std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " to " +
                           std::to_string(c.to.x) + "," + std::to_string(c.to.y);
        EXPECT_EQ(painted, steps) << what;
        EXPECT_EQ(GetPixel(canvas.dc, c.to.x, c.to.y), RGB(255, 255, 255)) << what << ": end point painted";
        // A line of no length paints nothing, so its start is also the unpainted end point.
        if (steps > 0) {
            EXPECT_EQ(GetPixel(canvas.dc, c.from.x, c.from.y), 0u) << what << ": start not painted";
        }
        // MoveTo returns the old position, x in the low word and y in the high word. This shows
        // that LineTo moved to the end point although it did not paint it.
        EXPECT_EQ(MoveTo(canvas.dc, 0, 0), DWORD(MAKELONG(c.to.x, c.to.y))) << what;
    }
}

TEST_F(DrawingTest, AShallowLineStepsEvenly) {
    Canvas canvas(7, 3);
    MoveTo(canvas.dc, 0, 0);
    LineTo(canvas.dc, 6, 2);
    // The exact height is x / 3, rounded to the nearest row: columns 0 and 1 stay in row 0,
    // columns 2 to 4 (0.67 to 1.33) fall in row 1, and column 5 (1.67) in row 2. Column 6 is the
    // end point.
    EXPECT_EQ(canvas.rows(), (Rows{"##.....", "..###..", ".....#."}));
}

TEST_F(DrawingTest, ANullPenDrawsNothingButMoves) {
    Canvas canvas(4, 4);
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    MoveTo(canvas.dc, 0, 0);
    EXPECT_TRUE(LineTo(canvas.dc, 3, 3));
    EXPECT_EQ(canvas.rows(), (Rows{"....", "....", "....", "...."}));
    EXPECT_EQ(MoveTo(canvas.dc, 0, 0), DWORD(MAKELONG(3, 3)));
}

TEST_F(DrawingTest, FillRectAndFrameRectStopBeforeRightAndBottom) {
    Canvas canvas(6, 5);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The empty rectangle has left equal to right. Had it been painted, black would show in column
    // 3 of the fourth row.
    RECT fill{1, 1, 4, 3}, frame{0, 0, 6, 5}, empty{3, 3, 3, 5};
    EXPECT_TRUE(FillRect(canvas.dc, &fill, red));
    EXPECT_TRUE(FrameRect(canvas.dc, &frame, (HBRUSH)GetStockObject(BLACK_BRUSH)));
    EXPECT_TRUE(FillRect(canvas.dc, &empty, (HBRUSH)GetStockObject(BLACK_BRUSH)));
    EXPECT_TRUE(FillRect(canvas.dc, &fill, (HBRUSH)GetStockObject(NULL_BRUSH))) << "a null brush paints nothing";
    EXPECT_EQ(canvas.rows({{RGB(255, 0, 0), 'r'}}), (Rows{"######", "#rrr.#", "#rrr.#", "#....#", "######"}));
    DeleteObject(red);
}

TEST_F(DrawingTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    struct Case {
        int16_t pen;
        Rows expected;
    } cases[] = {
        {BLACK_PEN, {"#####.", "#ggg#.", "#####.", "......"}},
        // Without a pen the fill is one pixel narrower and lower.
        {NULL_PEN, {"gggg..", "gggg..", "......", "......"}},
    };
    for (const Case& c : cases) {
        Canvas canvas(6, 4);
        SelectObject(canvas.dc, GetStockObject(c.pen));
        SelectObject(canvas.dc, GetStockObject(GRAY_BRUSH));
        // With the black pen the outline takes columns 0 to 4 and rows 0 to 2, leaving three grey
        // pixels inside. The null pen leaves columns 0 to 3 and rows 0 and 1.
        EXPECT_TRUE(Rectangle(canvas.dc, 0, 0, 5, 3));
        EXPECT_EQ(canvas.rows({{RGB(128, 128, 128), 'g'}}), c.expected) << "pen " << c.pen;
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
    }
}

TEST_F(DrawingTest, ColoursOnAMonochromeBitmapGoByBrightness) {
    struct Case {
        // The switch to white lies between grey 127 and grey 128. Pure green turns white while
        // pure red and blue turn black, so the channels do not count equally.
        COLORREF color, expected;
    } cases[] = {
        {RGB(0, 0, 0), RGB(0, 0, 0)},         {RGB(255, 255, 255), RGB(255, 255, 255)},
        {RGB(192, 192, 192), RGB(255, 255, 255)}, {RGB(128, 128, 128), RGB(255, 255, 255)},
        {RGB(127, 127, 127), RGB(0, 0, 0)},   {RGB(255, 0, 0), RGB(0, 0, 0)},
        {RGB(0, 255, 0), RGB(255, 255, 255)}, {RGB(0, 0, 255), RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        Canvas canvas(3, 1, true);
        // SetPixel answers with the colour actually stored, not the one asked for.
        EXPECT_EQ(SetPixel(canvas.dc, 0, 0, c.color), c.expected) << std::hex << c.color;
        HBRUSH brush = CreateSolidBrush(c.color);
        RECT r{1, 0, 2, 1};
        FillRect(canvas.dc, &r, brush);
        DeleteObject(brush);
        HPEN pen = CreatePen(PS_SOLID, 1, c.color);
        SelectObject(canvas.dc, pen);
        MoveTo(canvas.dc, 2, 0);
        // Paints column 2 alone, since the end point at column 3 is left out. Pixel, brush and pen
        // have then each painted one column and must agree.
        LineTo(canvas.dc, 3, 0);
        // Takes the created pen out of the DC before it is deleted.
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
        for (int16_t x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(canvas.dc, x, 0), c.expected) << std::hex << c.color;
    }
}

TEST_F(DrawingTest, AClipRegionLimitsEveryDrawingCall) {
    Canvas canvas(6, 4);
    HRGN clip = CreateRectRgn(0, 0, 2, 2);
    HRGN second = CreateRectRgn(3, 1, 6, 3);
    // The first region is both an operand and the destination of the union. Column 2 belongs to
    // neither rectangle and stays clipped.
    CombineRgn(clip, clip, second, RGN_OR);
    EXPECT_EQ(SelectClipRgn(canvas.dc, clip), COMPLEXREGION);
    // The DC goes on clipping after both regions are deleted, so it does not depend on these
    // handles.
    DeleteObject(clip);
    DeleteObject(second);
    RECT box;
    EXPECT_EQ(GetClipBox(canvas.dc, &box), COMPLEXREGION);
    // The clip box is the bounding rectangle of both parts, so it includes column 2 even though
    // nothing can be drawn there.
    EXPECT_EQ((std::array{box.left, box.top, box.right, box.bottom}), (std::array<int16_t, 4>{0, 0, 6, 3}));

    RECT all{0, 0, 6, 4};
    FillRect(canvas.dc, &all, (HBRUSH)GetStockObject(GRAY_BRUSH));
    MoveTo(canvas.dc, 0, 1);
    LineTo(canvas.dc, 6, 1);
    // This pixel lies outside the clip; the white read after the clip is removed proves it was
    // never set.
    SetPixel(canvas.dc, 5, 3, 0);
    EXPECT_EQ(GetPixel(canvas.dc, 5, 3), 0xFFFFFFFFu) << "read outside the clip";
    EXPECT_EQ(canvas.rows({{RGB(128, 128, 128), 'g'}, {0xFFFFFFFF, 'x'}}),
              (Rows{"ggxxxx", "##x###", "xxxggg", "xxxxxx"}));

    SelectClipRgn(canvas.dc, 0);
    EXPECT_EQ(GetPixel(canvas.dc, 5, 3), RGB(255, 255, 255)) << "the clip stayed after removing it";
    EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION) << "the whole bitmap";
    EXPECT_EQ((std::array{box.left, box.top, box.right, box.bottom}), (std::array<int16_t, 4>{0, 0, 6, 4}));
}

TEST_F(DrawingTest, AnEmptyClipRegionPaintsNothing) {
    Canvas canvas(3, 1);
    // An empty region blocks all drawing, whereas passing 0 to SelectClipRgn removes the clip.
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(SelectClipRgn(canvas.dc, empty), NULLREGION);
    DeleteObject(empty);
    // Filled with ones so that the zero checked below must have been written by GetClipBox.
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetClipBox(canvas.dc, &box), NULLREGION);
    EXPECT_EQ(box.right, 0);
    RECT all{0, 0, 3, 1};
    FillRect(canvas.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    SelectClipRgn(canvas.dc, 0);
    EXPECT_EQ(canvas.rows(), (Rows{"..."}));
}

TEST_F(DrawingTest, PixelsOffTheBitmapAreRefused) {
    Canvas canvas(2, 2);
    EXPECT_EQ(SetPixel(canvas.dc, 2, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(canvas.dc, -1, 0), 0xFFFFFFFFu);
    // Both ends lie off the bitmap, yet the two pixels in between are painted: a line is cut to
    // the bitmap, not refused.
    MoveTo(canvas.dc, -5, 1);
    LineTo(canvas.dc, 10, 1);
    EXPECT_EQ(canvas.rows(), (Rows{"..", "##"}));
}

}  // namespace
