/*
 * Checks the state a device context carries: its defaults, what the setters and SelectObject
 * return, the display capabilities and the clip region. Since setters and SelectObject answer with
 * the previous value, the tests often read a default by replacing it.
 */
#include "gdi_test.h"

namespace {

class DeviceContextsTest : public GdiTest {};

TEST_F(DeviceContextsTest, ANewMemoryDcHoldsTheDefaults) {
    HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);

    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HBRUSH brush = CreateSolidBrush(0);
    HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HBITMAP bitmap = CreateBitmap(3, 3, 1, 1, nullptr);
    // Each selection hands back the object it replaces, which on a fresh DC is the stock default.
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    // A new memory DC holds a 1 x 1 monochrome bitmap until another is selected, as the checks
    // below confirm.
    HGDIOBJ stockBitmap = SelectObject(dc, bitmap);
    BITMAP info;
    ASSERT_EQ(GetObject(stockBitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(field(info.bmWidth), 1);
    EXPECT_EQ(field(info.bmHeight), 1);
    EXPECT_EQ(field(info.bmBitsPixel), 1);
    // The DC goes first because the four objects are still selected into it; afterwards each one
    // must be deletable.
    DeleteDC(dc);
    for (HGDIOBJ h : {pen, brush, font, bitmap}) EXPECT_TRUE(DeleteObject(h));
}

TEST_F(DeviceContextsTest, SettersAnswerThePreviousValueAndRefuseUnknownModes) {
    HDC dc = CreateCompatibleDC(0);
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(SetTextColor(dc, RGB(7, 8, 9)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(dc), RGB(7, 8, 9));
    // Zero reports failure and cannot be confused with a previous mode, since both OPAQUE and
    // TRANSPARENT are nonzero.
    EXPECT_EQ(SetBkMode(dc, 3), 0);
    EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE) << "a refused mode changed the DC";
    EXPECT_TRUE(traced("SetBkMode: unknown mode 3"));
    DeleteDC(dc);
}

TEST_F(DeviceContextsTest, DeviceCapsDescribeTheDisplay) {
    HDC dc = CreateCompatibleDC(0);
    struct Case {
        int16_t index, value;
    } cases[] = {{LOGPIXELSX, 96}, {LOGPIXELSY, 96}, {BITSPIXEL, 24}, {PLANES, 1}, {HORZRES, 1024}, {VERTRES, 768}};
    for (const Case& c : cases) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << "index " << c.index;
    EXPECT_EQ(GetDeviceCaps(0x7777, LOGPIXELSY), 0);
    DeleteDC(dc);
}

TEST_F(DeviceContextsTest, SelectingARegionClipsAndAnswersItsKind) {
    Canvas canvas(4, 1);
    HRGN region = CreateRectRgn(1, 0, 3, 1);
    // For a region, SelectObject answers with the kind of region, not with a previous handle.
    EXPECT_EQ(SelectObject(canvas.dc, region), SIMPLEREGION);
    DeleteObject(region);  // the DC keeps its own copy
    RECT all{0, 0, 4, 1};
    FillRect(canvas.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(canvas.rows(), (Rows{"?##?"})) << "pixels outside the clip read as 0xFFFFFFFF";
    // With the clip gone, columns 0 and 3 can be read again and prove to be still white, so the
    // fill really was held back there.
    SelectClipRgn(canvas.dc, 0);
    EXPECT_EQ(canvas.rows(), (Rows{".##."}));
}

}  // namespace
