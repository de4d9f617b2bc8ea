/*
 * Calls the dialog paint handler directly, with a made-up window value where no client area is
 * measured and a real popup window for the background erase. The handler takes its brush from
 * moduleData.lightBrush, so the tests that paint set it first and delete it afterwards.
 */
#include "ui/dialog_paint.h"

#include "ui_test_support.h"

namespace {

using DialogPaintTest = ResourceTest;

TEST_F(DialogPaintTest, GreyUnderEveryControlAndTheBandDrawnYetAnsweredZero) {
    moduleData.lightBrush = CreateSolidBrush(panelGrey);
    expectGreyColoursAndOwnerDrawing(HandleDialogPaint);
    DeleteObject(moduleData.lightBrush);
}

TEST_F(DialogPaintTest, TheBackgroundIsTheClientAreaInLightGrey) {
    PlainWindow dialog("DialogPaintTest", WS_POPUP, 20, 10);
    moduleData.lightBrush = CreateSolidBrush(panelGrey);
    Surface surface(30, 15);

    EXPECT_EQ(HandleDialogPaint(dialog.handle(), WM_ERASEBKGND, surface.dc(), 0), 1);

    int changed = 0;
    EXPECT_EQ(surface.changedBounds(&changed), (RECT{0, 0, 20, 10}));
    // 20 x 10 pixels; the larger surface would show any overdraw.
    EXPECT_EQ(changed, 200);
    EXPECT_EQ(GetPixel(surface.dc(), 19, 9), panelGrey);
    DeleteObject(moduleData.lightBrush);
}

TEST_F(DialogPaintTest, EveryOtherMessageIsLeftAloneWithZero) {
    for (UINT message : {UINT(WM_INITDIALOG), UINT(WM_COMMAND), UINT(WM_PAINT), UINT(WM_DESTROY), UINT(WM_USER)})
        EXPECT_EQ(HandleDialogPaint(0x1234, message, 0, 0), 0) << message;
}

}  // namespace
