/*
 * Runs the ABOUTBOX dialog to check which colours its static controls and background are painted
 * with, and that mouse presses on it arrive at the dialog procedure. Each test sets up steps to
 * act on the open dialog, calls run, and judges by the messages recorded in seen or by pixels read
 * from the screen.
 */
#include <gtest/gtest.h>

#include "dialog_fixture.h"

namespace {

using StaticControl = DialogFixture;

// The module's procedures answer WM_CTLCOLOR with their own brush and background
// colour; the statics and the dialog must paint with them.
TEST_F(StaticControl, PaintsWithTheParentsColours) {
    // Two different colours tell the parts apart: the red brush fills the area, and the blue
    // background colour goes behind the characters.
    const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
    HBRUSH brush = CreateSolidBrush(red);
    reaction = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_CTLCOLOR) {
            SetBkColor(HDC(wParam), blue);
            // For WM_CTLCOLOR the result is the brush handle itself, not a truth value, which is
            // why it is cast to BOOL. wParam is the device context about to be painted with.
            return BOOL(brush);
        }
        return endOnCommand(dialog, message, wParam, lParam);
    };
    Units units = moduleDialogUnits();
    // The checks run inside the step because they need live controls and a painted dialog, both
    // gone once EndDialog has taken effect.
    steps = {[&](HWND dialog) {
        // The low word of lParam names the control and the high word its kind. A static may ask
        // more than once, so one matching message is enough.
        for (int16_t id : {105, 106, 100, 101}) {
            bool asked = false;
            for (const SeenMessage& m : seenOf(WM_CTLCOLOR))
                asked |= HIWORD(m.lParam) == CTLCOLOR_STATIC && HWND(LOWORD(m.lParam)) == GetDlgItem(dialog, id);
            EXPECT_TRUE(asked) << "WM_CTLCOLOR for static " << id;
        }
        bool dialogAsked = false;
        for (const SeenMessage& m : seenOf(WM_CTLCOLOR))
            dialogAsked |= HIWORD(m.lParam) == CTLCOLOR_DLG && HWND(LOWORD(m.lParam)) == dialog;
        EXPECT_TRUE(dialogAsked);

        HWND title = GetDlgItem(dialog, 100);
        RECT client;
        GetClientRect(title, &client);
        EXPECT_EQ(screenPixel(onScreen(title, 0, 0)), red) << "beside the centred text";
        // The far edges are exclusive, so the last pixel inside lies one before right and bottom.
        EXPECT_EQ(screenPixel(onScreen(title, int16_t(client.right - 1), int16_t(client.bottom - 1))), red);
        // Counts every pixel that is not the brush colour, so both the characters and the blue
        // behind them are included.
        int drawn = 0;
        for (int16_t y = 0; y < client.bottom; ++y)
            for (int16_t x = 0; x < client.right; ++x)
                drawn += screenPixel(onScreen(title, x, y)) != red;
        EXPECT_GT(drawn, 0) << "the title's text is drawn";
        RECT blank = pixelsOf(units, 5, 100, 0, 0);
        EXPECT_EQ(screenPixel(onScreen(dialog, blank.left, blank.top)), red) << "the dialog's background";
        EndDialog(dialog, 0);
    }};
    run("ABOUTBOX");
    // Deleted only after run returns, since the dialog paints with this brush while it is open.
    DeleteObject(brush);
}

// Presses on the dialog itself, and on its texts, which let the mouse through.
TEST_F(StaticControl, MousePressesReachTheDialogProcedure) {
    struct Case {
        int16_t x, y;  // dialog units
        UINT button;
        const char* where;
    } cases[] = {
        {5, 100, WM_RBUTTONDOWN, "blank"},
        {5, 100, WM_MBUTTONDOWN, "blank"},
        {5, 100, WM_LBUTTONDOWN, "blank"},
        {75, 100, WM_LBUTTONDOWN, "credits text"},
        {75, 100, WM_RBUTTONDOWN, "credits text"},
    };
    Units units = moduleDialogUnits();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + std::to_string(c.button));
        // Presses recorded in the previous case would otherwise spoil the count of exactly one.
        seen.clear();
        next = 0;
        RECT at = pixelsOf(units, c.x, c.y, 0, 0);
        steps = {[&](HWND dialog) {
            POINT screen = onScreen(dialog, at.left, at.top);
            win16::automation::clickAt(screen.x, screen.y, c.button);
        }};
        run("ABOUTBOX");
        auto presses = seenOf(c.button);
        ASSERT_EQ(presses.size(), 1u);
        // The position must be in the dialog's client pixels even where a text was hit, not
        // relative to that text. The cast restores the sign that LOWORD drops.
        EXPECT_EQ(int16_t(LOWORD(presses[0].lParam)), at.left);
        EXPECT_EQ(int16_t(HIWORD(presses[0].lParam)), at.top);
    }
}

}  // namespace
