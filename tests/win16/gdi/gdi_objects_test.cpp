/*
 * Exercises the life of GDI objects through their handles: creating, describing with GetObject,
 * selecting into device contexts and deleting. The rules tie together, because a selected object
 * refuses deletion until it is swapped out or its DC goes away, while stock objects outlast
 * DeleteObject. Failing calls are checked twice, by their return value and by the trace they
 * leave. Tests that create objects delete them again, after first taking them out of any DC that
 * still lives.
 */
#include <cstring>
#include <set>

#include "gdi_test.h"

namespace {

class GdiObjectsTest : public GdiTest {};

TEST_F(GdiObjectsTest, StockBrushesAndPensDescribeThemselves) {
    struct Case {
        int16_t index;
        UINT style;
        COLORREF color;
    };
    const Case brushes[] = {
        {WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255)}, {LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192)},
        {GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128)},  {DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64)},
        {BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0)},       {NULL_BRUSH, BS_NULL, 0},
    };
    for (const Case& c : brushes) {
        LOGBRUSH log;
        // A field GetObject fails to write keeps its 0x55 bytes and cannot pass for a zero style
        // or black.
        std::memset(&log, 0x55, sizeof log);
        ASSERT_EQ(GetObject(GetStockObject(c.index), sizeof log, &log), int(sizeof log)) << c.index;
        EXPECT_EQ(field(log.lbStyle), c.style) << c.index;
        // A null brush paints nothing, so its colour carries no meaning and is not compared.
        if (c.style == BS_SOLID) {
            EXPECT_EQ(field(log.lbColor), c.color) << c.index;
        }
    }
    const Case pens[] = {
        {WHITE_PEN, PS_SOLID, RGB(255, 255, 255)}, {BLACK_PEN, PS_SOLID, 0}, {NULL_PEN, PS_NULL, 0}};
    for (const Case& c : pens) {
        LOGPEN log;
        std::memset(&log, 0x55, sizeof log);
        ASSERT_EQ(GetObject(GetStockObject(c.index), sizeof log, &log), int(sizeof log)) << c.index;
        EXPECT_EQ(field(log.lopnStyle), c.style) << c.index;
        EXPECT_EQ(field(log.lopnColor), c.color) << c.index;
    }
}

TEST_F(GdiObjectsTest, SystemFontIsBoldSystemOfSixteenPixels) {
    LOGFONT log;
    std::memset(&log, 0x55, sizeof log);
    ASSERT_EQ(GetObject(GetStockObject(SYSTEM_FONT), sizeof log, &log), int(sizeof log));
    EXPECT_STREQ(log.lfFaceName, "System");
    // A positive height is that of the whole cell, not of the em.
    EXPECT_EQ(field(log.lfHeight), 16);
    EXPECT_EQ(field(log.lfWeight), FW_BOLD);
    EXPECT_EQ(field(log.lfItalic), 0);
}

TEST_F(GdiObjectsTest, StockObjectsSurviveDeleteObject) {
    for (int16_t index : {WHITE_BRUSH, BLACK_PEN, SYSTEM_FONT}) {
        HGDIOBJ stock = GetStockObject(index);
        // Deleting a stock object reports success and does nothing. Programs may therefore delete
        // whatever SelectObject handed back without checking where it came from.
        EXPECT_TRUE(DeleteObject(stock)) << index;
        EXPECT_EQ(GetStockObject(index), stock);
        // With no buffer GetObject returns the size it would need, so a positive result shows that
        // the handle still refers to an object.
        EXPECT_GT(GetObject(stock, 0, nullptr), 0) << "stock object " << index << " was deleted";
    }
    // The stock indices skip 9, which lies between NULL_PEN at 8 and OEM_FIXED_FONT at 10. A
    // negative index lies outside the range altogether.
    EXPECT_EQ(GetStockObject(9), 0);
    EXPECT_EQ(GetStockObject(-1), 0);
    EXPECT_TRUE(traced("GetStockObject: no stock object 9"));
}

TEST_F(GdiObjectsTest, GetObjectCopiesNoMoreThanAsked) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    unsigned char buffer[16];
    std::memset(buffer, 0x55, sizeof buffer);
    // LOGBRUSH has a two-byte style followed directly by the colour. Four bytes thus bring the
    // style and the red and green parts, 1 and 2, and the byte at offset 4 must stay untouched.
    EXPECT_EQ(GetObject(brush, 4, buffer), 4);
    EXPECT_EQ(buffer[0], BS_SOLID);
    EXPECT_EQ(buffer[2], 1);  // lbColor begins
    EXPECT_EQ(buffer[4], 0x55);
    EXPECT_EQ(GetObject(brush, 0, nullptr), int(sizeof(LOGBRUSH)));
    DeleteObject(brush);
}

TEST_F(GdiObjectsTest, InvalidOrWronglyTypedHandlesFailWithATrace) {
    HDC dc = CreateCompatibleDC(0);
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    RECT r{0, 0, 1, 1};
    struct Case {
        const char* what;
        bool failed;
        const char* trace;
    };
    // The calls run here, in the order written, while the array is filled, and the loop below only
    // looks at the outcome. The later rows still use dc, so they also rely on the refused
    // DeleteObject having left it alive.
    const Case cases[] = {
        {"GetObject of nothing", GetObject(0x7777, 8, &r) == 0, "GetObject"},
        {"GetObject of a region", GetObject(region, 8, &r) == 0, "GetObject"},
        {"DeleteObject of nothing", DeleteObject(0) == FALSE, "DeleteObject: invalid object 0x0000"},
        {"DeleteObject of a DC", DeleteObject(dc) == FALSE, "DeleteObject: invalid object"},
        {"SelectObject into a region", SelectObject(region, GetStockObject(BLACK_PEN)) == 0,
         "SelectObject: invalid HDC"},
        {"SelectObject of nothing", SelectObject(dc, 0x7777) == 0, "SelectObject: invalid object 0x7777"},
        {"FillRect with a region", FillRect(dc, &r, region) == FALSE, "FillRect: invalid HBRUSH"},
        {"GetPixel of nothing", GetPixel(0x7777, 0, 0) == 0xFFFFFFFF, "GetPixel: invalid HDC 0x7777"},
        {"SetBkColor of nothing", SetBkColor(0, 0) == 0xFFFFFFFF, "SetBkColor: invalid HDC"},
        {"CombineRgn with a DC", CombineRgn(region, dc, region, RGN_OR) == ERROR, "CombineRgn: invalid HRGN"},
        {"GetBitmapBits of a brush", GetBitmapBits(GetStockObject(WHITE_BRUSH), 4, &r) == 0,
         "GetBitmapBits: invalid HBITMAP"},
        {"CreatePen of style 9", CreatePen(9, 1, 0) == 0, "CreatePen: unknown style 9"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.failed) << c.what;
        EXPECT_TRUE(traced(c.trace)) << c.what << ": no trace with \"" << c.trace << "\"";
    }
    DeleteObject(region);
    DeleteDC(dc);
}

// A program may hold on to a handle after deleting it. Were the value reused at once, the stale
// copy would silently reach somebody else's object.
TEST_F(GdiObjectsTest, AFreedHandleIsNotHandedOutAgainAtOnce) {
    HBRUSH first = CreateSolidBrush(RGB(9, 9, 9));
    ASSERT_TRUE(DeleteObject(first));
    std::set<HGDIOBJ> made;
    // The brushes are kept alive together, so fifty allocations in a row have to avoid the freed
    // value.
    for (int i = 0; i < 50; ++i) made.insert(CreateSolidBrush(RGB(i, 0, 0)));
    EXPECT_EQ(made.count(first), 0u);
    LOGBRUSH log;
    EXPECT_EQ(GetObject(first, sizeof log, &log), 0) << "a deleted handle still answers";
    EXPECT_FALSE(DeleteObject(first));
    for (HGDIOBJ h : made) DeleteObject(h);
}

TEST_F(GdiObjectsTest, AnObjectSelectedIntoADcCannotBeDeleted) {
    HDC dc = CreateCompatibleDC(0);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(10, 20, 30));
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // Refusal leaves the pen intact and selected, which the swap further down confirms by getting
    // the same handle back.
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_TRUE(traced("is selected into a DC"));
    // SelectObject returns what it replaces. Putting the old objects back is what releases the pen
    // and the bitmap for deletion.
    EXPECT_EQ(SelectObject(dc, oldPen), pen);
    EXPECT_EQ(SelectObject(dc, oldBitmap), bitmap);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(dc);
}

TEST_F(GdiObjectsTest, DeletingTheDcReleasesWhatItHeld) {
    HDC dc = CreateCompatibleDC(0);
    HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 24, nullptr);
    SelectObject(dc, brush);
    SelectObject(dc, bitmap);
    // The DC goes while the brush and bitmap are still selected. It must let go of them without
    // destroying them, as they belong to the caller.
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(GdiObjectsTest, ABitmapSitsInOneMemoryDcAtATime) {
    HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(a, bitmap);
    ASSERT_NE(old, 0);
    // The refused selection must leave b as it was, and the later swap proves it by returning the
    // bitmap b started with.
    EXPECT_EQ(SelectObject(b, bitmap), 0);
    EXPECT_TRUE(traced("is already selected into DC"));
    // Taking the bitmap out of a frees it for b straight away.
    SelectObject(a, old);
    HGDIOBJ oldB = SelectObject(b, bitmap);
    EXPECT_EQ(oldB, old) << "every memory DC starts with the same stock bitmap";
    // Without this the bitmap would still be selected and DeleteObject would refuse it.
    SelectObject(b, oldB);
    DeleteObject(bitmap);
    DeleteDC(a);
    DeleteDC(b);
}

}  // namespace
