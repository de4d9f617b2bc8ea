/*
 * Simulates clicks, key presses and cursor changes and checks which window each input reaches and
 * with which parameters. A test builds windows with make, acts, and calls pump so that queued
 * input gets to the window procedure, whose calls are read back from seen. That record
 * accumulates, so it is cleared right before the action being checked.
 */
#include "window_fixture.h"

namespace {

using Input = WindowFixture;

// A dialog-like popup at (100, 100) with a 4-pixel frame, an enabled button, a
// disabled decoration over an enabled panel, and an enabled child in a child.
class Clicks : public WindowFixture {
protected:
    // The 4-pixel frame puts the dialog's client origin at (104, 104). On the screen the button
    // then starts at (114, 114), the panel and its decoration at (164, 114), the group at (234,
    // 114) and inner at (244, 124).
    void SetUp() override {
        WindowFixture::SetUp();
        dialog = make(WS_POPUP | WS_VISIBLE | DS_MODALFRAME, 100, 100, 208, 108);
        button = make(WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, dialog, 1);
        panel = make(WS_CHILD | WS_VISIBLE, 60, 10, 60, 40, dialog, 2);
        decoration = make(WS_CHILD | WS_VISIBLE | WS_DISABLED, 60, 10, 20, 20, dialog, 3);
        group = make(WS_CHILD | WS_VISIBLE, 130, 10, 60, 60, dialog, 4);
        inner = make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, group, 5);
        pump();
        seen.clear();
    }

    // Where the click went, or 0 when it was dropped.
    HWND clickedWindow(int16_t x, int16_t y, UINT down = WM_LBUTTONDOWN) {
        seen.clear();
        win16::automation::clickAt(x, y, down);
        pump();
        auto downs = seenOf(down);
        if (downs.empty()) return 0;
        // The up message's number is the down message's plus one, for the left and the right
        // button alike, so a delivered click must show exactly one of each.
        EXPECT_EQ(seenOf(down + 1).size(), 1u);
        return downs[0].window;
    }

public:
    // Public because the case table forms pointers such as &Clicks::button inside a test class
    // derived from this one, which C++ forbids for protected members.
    HWND dialog = 0, button = 0, panel = 0, decoration = 0, group = 0, inner = 0;
};

TEST_F(Clicks, GoToTheDeepestEnabledWindowUnderThePoint) {
    struct Case {
        const char* name;
        int16_t x, y;
        HWND Clicks::*expected;
    } cases[] = {
        {"button", 115, 115, &Clicks::button},
        {"disabled decoration: the panel below takes it", 165, 115, &Clicks::panel},
        {"grandchild", 245, 125, &Clicks::inner},
        {"child around the grandchild", 236, 150, &Clicks::group},
        {"dialog's client area", 150, 180, &Clicks::dialog},
        {"dialog's frame", 101, 101, &Clicks::dialog},
    };
    for (const Case& c : cases) EXPECT_EQ(clickedWindow(c.x, c.y), this->*c.expected) << c.name;
}

TEST_F(Clicks, FollowTheZOrderOfSiblings) {
    EXPECT_EQ(clickedWindow(165, 115), panel);
    SetWindowPos(decoration, panel, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // now below the panel
    EnableWindow(decoration, TRUE);
    EXPECT_EQ(clickedWindow(165, 115), panel);
    SetWindowPos(decoration, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // the top again
    EXPECT_EQ(clickedWindow(165, 115), decoration);
    SetWindowPos(decoration, inner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // no sibling: order kept
    EXPECT_EQ(clickedWindow(165, 115), decoration);
    EXPECT_TRUE(traced("no sibling"));
}

TEST_F(Clicks, CarryClientCoordinatesAndButtonState) {
    EXPECT_EQ(clickedWindow(116, 117), button);
    // The button's client area starts at (114, 114), so (116, 117) arrives as (2, 3).
    EXPECT_EQ(seen[0].lParam, MAKELONG(2, 3));
    EXPECT_EQ(seen[0].wParam, MK_LBUTTON);
    // By the time of the up message no button is held, so its wParam is 0.
    EXPECT_EQ(seen[1], (Seen{button, WM_LBUTTONUP, 0, MAKELONG(2, 3)}));
    EXPECT_EQ(clickedWindow(116, 117, WM_RBUTTONDOWN), button);
    EXPECT_EQ(seen[0].wParam, MK_RBUTTON);
}

TEST_F(Clicks, ReachTheParentOfADisabledChildAndDropOnADisabledWindow) {
    // The decoration above the panel is disabled too, so the search falls through both to their
    // parent.
    EnableWindow(panel, FALSE);
    EXPECT_EQ(clickedWindow(165, 115), dialog);
    EnableWindow(dialog, FALSE);
    // The button under this point is still enabled itself, but its disabled parent keeps the click
    // from it.
    EXPECT_EQ(clickedWindow(115, 115), 0);
    EXPECT_EQ(clickedWindow(5, 5), 0);  // the desktop
    EXPECT_TRUE(traced("clickAt: no enabled window"));
}

TEST_F(Clicks, GoToTheCaptureWindowWherever) {
    EXPECT_EQ(SetCapture(group), 0);
    EXPECT_EQ(clickedWindow(115, 115), group);
    // The capture window gets its own client coordinates even for a point outside it: x is -119,
    // stored as the 16-bit word 0xFF89, and y is 1.
    EXPECT_EQ(seen[0].lParam, MAKELONG(115 - 234, 115 - 114));
    ReleaseCapture();
    EXPECT_EQ(clickedWindow(115, 115), button);
}

TEST_F(Input, FocusMovesWithKillAndSetFocus) {
    HWND top = make(WS_POPUP, 0, 0, 100, 100);
    HWND a = make(WS_CHILD, 0, 0, 10, 10, top, 1);
    HWND b = make(WS_CHILD, 0, 0, 10, 10, top, 2);
    SetFocus(a);
    seen.clear();
    EXPECT_EQ(SetFocus(b), a);
    // The loser is told before the winner, and each message names the other window in wParam.
    EXPECT_EQ(seen, (std::vector<Seen>{{a, WM_KILLFOCUS, b, 0}, {b, WM_SETFOCUS, a, 0}}));
    EXPECT_EQ(GetFocus(), b);
    // A handle that is no window is refused and leaves the focus where it was.
    EXPECT_EQ(SetFocus(0x1234), 0);
    EXPECT_EQ(GetFocus(), b);
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), 0);
}

TEST_F(Input, KeysGoToTheFocusOrElseTheActiveWindow) {
    HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND field = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1);
    SetFocus(field);
    pump();
    seen.clear();
    win16::automation::pressKey('Q');
    pump();  // translates as a loop does: the character still comes once
    EXPECT_EQ(messagesOf(field), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    EXPECT_EQ(seenOf(WM_CHAR)[0].wParam, 'q');

    // Without a focus window the keys go to top. Escape yields a character here and Tab yields
    // none, hence five messages for two keys.
    SetFocus(0);
    seen.clear();
    win16::automation::pressKey(VK_ESCAPE);
    win16::automation::pressKey(VK_TAB);
    pump();
    EXPECT_EQ(messagesOf(top), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
    EXPECT_EQ(seenOf(WM_CHAR)[0].wParam, 0x1B);
}

TEST(Cursors, SetCursorAnswersTheCursorItReplaces) {
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    HCURSOR beam = LoadCursor(0, IDC_IBEAM);
    ASSERT_TRUE(arrow && wait && beam);
    EXPECT_NE(arrow, wait);
    EXPECT_EQ(LoadCursor(0, IDC_WAIT), wait);
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(32600)), 0);
    EXPECT_EQ(LoadCursor(0, "Custom"), 0);

    HCURSOR before = GetCursor();
    EXPECT_EQ(SetCursor(wait), before);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(SetCursor(0x1234), 0);  // no cursor: nothing changes
    // Puts the starting cursor back; the answer also proves that the refused handle left wait in
    // place.
    EXPECT_EQ(SetCursor(before), wait);
}

}  // namespace
