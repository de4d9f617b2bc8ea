/*
 * Drives the buttons of the module's dialogs with the mouse and keyboard and checks their
 * commands, drawing and focus. Each test sets steps that act on the open dialog, and run shows the
 * dialog and returns its result. A reaction can watch the messages the dialog procedure gets, such
 * as WM_DRAWITEM. What the steps see is kept in locals of the test, since the windows are gone
 * once run returns.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dialog_fixture.h"

namespace {

using ButtonControl = DialogFixture;

// Compares the whole wParam, which carries the control's id in a 16-bit WM_COMMAND. The
// notification code is in lParam.
bool commandSeen(const std::vector<SeenMessage>& commands, WPARAM id) {
    for (const SeenMessage& m : commands)
        if (m.wParam == id) return true;
    return false;
}

TEST_F(ButtonControl, ClicksOnEnabledButtonsAreCommands) {
    struct Case {
        const char* dialog;
        int16_t id;
        UINT button;
        bool command;
    } cases[] = {
        {"ACQUIREPARAM", IDCANCEL, WM_LBUTTONDOWN, true},
        {"ACQUIREPARAM", IDOK, WM_LBUTTONDOWN, true},
        {"ABOUTBOX", 8806, WM_LBUTTONDOWN, true},        // enabled owner-drawn, above the panel
        {"ACQUIREPARAM", 4455, WM_LBUTTONDOWN, false},   // disabled owner-drawn
        {"ACQUIREPARAM", IDOK, WM_RBUTTONDOWN, false},   // buttons answer the left button only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " control " + std::to_string(c.id));
        // The fixture serves all the cases, so the messages seen and the step position start
        // afresh for each.
        seen.clear();
        next = 0;
        steps = {[&](HWND dialog) { win16::automation::clickControl(dialog, c.id, c.button); }};
        int result = run(c.dialog);
        auto commands = seenOf(WM_COMMAND);
        // An Escape from the loop can also end the dialog with IDCANCEL. The trace tells that
        // apart from a real click, which matters most for the Cancel case.
        EXPECT_EQ(commandSeen(commands, WPARAM(c.id)) && !traced("as if Escape"), c.command);
        if (c.command) {
            EXPECT_EQ(result, c.id);
            // One click must give one command, not a second on the way up.
            ASSERT_EQ(commands.size(), 1u);
            // The notification code is in the high word of lParam.
            EXPECT_EQ(HIWORD(commands[0].lParam), BN_CLICKED);
        } else {
            EXPECT_EQ(result, IDCANCEL) << "only the loop's Escape ended it";
        }
        // Otherwise an Escape traced in this case would count against the next.
        win16::testing::clearTrace();
    }
}

TEST_F(ButtonControl, ReleaseOutsideCancelsThePress) {
    std::vector<UINT> states;
    // Records the state asked for at each drawing of control 8806, then lets the usual reaction
    // end the dialog on a command. The lParam is a far pointer packed into 32 bits.
    reaction = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_DRAWITEM && wParam == 8806)
            states.push_back(FarPtr<DRAWITEMSTRUCT>::fromValue(DWORD(lParam))->itemState);
        return endOnCommand(dialog, message, wParam, lParam);
    };
    steps = {
        [&](HWND dialog) {
            HWND logo = GetDlgItem(dialog, 8806);
            // Drops the drawing done while the dialog opened, so index 0 is the pressed look.
            states.clear();
            SendMessage(logo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(2, 2));
            // Paints at once. Without it the press and the move could merge into one drawing, and
            // the pressed state would not be recorded.
            UpdateWindow(logo);
            // Client coordinates, so -10 lies above and to the left of the button.
            SendMessage(logo, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(-10, -10));
            UpdateWindow(logo);
            SendMessage(logo, WM_LBUTTONUP, 0, MAKELONG(-10, -10));
            EXPECT_TRUE(seenOf(WM_COMMAND).empty());
            // A second press, released inside, must work after the cancelled one. Its command ends
            // the dialog with 8806.
            SendMessage(logo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(2, 2));
            SendMessage(logo, WM_LBUTTONUP, 0, MAKELONG(3, 3));
        },
    };
    EXPECT_EQ(run("ABOUTBOX"), 8806);
    // At least two, because the second press may cause more drawing.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], UINT(ODS_SELECTED)) << "pressed while the button is down over it";
    EXPECT_EQ(states[1], 0u) << "released look once the mouse leaves";
}

TEST_F(ButtonControl, OwnerDrawnButtonsAskTheParentToDraw) {
    struct Case {
        const char* dialog;
        UINT state;
    } cases[] = {{"ABOUTBOX", 0}, {"ACQUIREPARAM", ODS_DISABLED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        std::vector<DRAWITEMSTRUCT> items;
        std::vector<WPARAM> ids;
        // Copies the structure and the id out of the message, so they can be checked after the
        // dialog has closed.
        reaction = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_DRAWITEM) {
                DRAWITEMSTRUCT item;
                std::memset(&item, 0x55, sizeof item);
                item = *FarPtr<DRAWITEMSTRUCT>::fromValue(DWORD(lParam));
                items.push_back(item);
                ids.push_back(wParam);
            }
            return endOnCommand(dialog, message, wParam, lParam);
        };
        std::vector<std::pair<HWND, RECT>> controls;
        next = 0;
        steps = {[&](HWND dialog) {
            // Handles and client rectangles have to be taken while the dialog is still open.
            for (int16_t id : {4455, 8806, 8808}) {
                RECT client;
                GetClientRect(GetDlgItem(dialog, id), &client);
                controls.push_back({GetDlgItem(dialog, id), client});
            }
            EndDialog(dialog, 0);
        }};
        run(c.dialog);
        // Stops here if the count is wrong. A fourth item would mean that a decoration was drawn
        // twice.
        ASSERT_EQ(items.size(), 3u) << "each decoration is drawn once";
        for (size_t i = 0; i < items.size(); ++i) {
            const DRAWITEMSTRUCT& item = items[i];
            EXPECT_EQ(item.CtlType, UINT(ODT_BUTTON));
            // The id stands both in wParam and in the structure, and the two must agree.
            EXPECT_EQ(item.CtlID, ids[i]);
            EXPECT_EQ(item.itemAction, UINT(ODA_DRAWENTIRE));
            EXPECT_EQ(item.itemState, c.state);
            EXPECT_NE(item.hDC, 0);
            // Items are matched by window handle, so the order of drawing does not matter.
            bool known = false;
            for (const auto& [window, client] : controls) {
                if (window != item.hwndItem) continue;
                known = true;
                EXPECT_TRUE(EqualRect(&item.rcItem, &client));
            }
            EXPECT_TRUE(known) << "hwndItem " << item.hwndItem;
        }
    }
}

// Pixels of the OK (default) and Cancel buttons on a dialog whose procedure
// leaves the colours to the default (white).
TEST_F(ButtonControl, PushButtonsHaveTheFramedLook) {
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), face = RGB(192, 192, 192),
                   shadow = RGB(128, 128, 128);
    // The default button's border is two pixels thick, so its highlight starts at 2,2 and its
    // shadow at -3,-3. Cancel has one pixel of border, which puts them at 1,1 and -2,-2.
    struct Case {
        int16_t id;
        int16_t x, y;  // negative: from the right or bottom edge
        COLORREF colour;
        const char* what;
    } cases[] = {
        {IDOK, 0, 0, white, "rounded corner shows the background"},
        {IDOK, 1, 0, black, "border"},
        {IDOK, 1, 1, black, "second border pixel of the default button"},
        {IDOK, 2, 2, white, "highlight"},
        {IDOK, -3, -3, shadow, "shadow"},
        {IDOK, 4, 8, face, "face"},
        {IDCANCEL, -1, -1, white, "rounded corner"},
        {IDCANCEL, 0, 5, black, "border"},
        {IDCANCEL, 1, 1, white, "highlight just inside a one-pixel border"},
        {IDCANCEL, -2, -2, shadow, "shadow"},
        {IDCANCEL, 4, 8, face, "face"},
    };
    steps = {[&](HWND dialog) {
        for (const Case& c : cases) {
            HWND button = GetDlgItem(dialog, c.id);
            RECT client;
            GetClientRect(button, &client);
            // The right edge is one past the last pixel, so -1 is the last column: with a width of
            // 50, -3 gives 47.
            int16_t x = c.x < 0 ? int16_t(client.right + c.x) : c.x;
            int16_t y = c.y < 0 ? int16_t(client.bottom + c.y) : c.y;
            EXPECT_EQ(screenPixel(onScreen(button, x, y)), c.colour) << c.id << " " << c.what;
        }
        EndDialog(dialog, 0);
    }};
    run("ACQUIREPARAM");
}

}  // namespace

namespace {

// The dots of a focus rectangle on the face: the face's grey inverted.
int focusDotsOn(HWND button) {
    // Counts over the whole client area. The face is 192 in each channel, and inverted that is 255
    // - 192 = 63.
    RECT client;
    GetClientRect(button, &client);
    HDC dc = GetDC(button);
    int dots = 0;
    for (int16_t y = 0; y < client.bottom; ++y)
        for (int16_t x = 0; x < client.right; ++x) dots += GetPixel(dc, x, y) == RGB(63, 63, 63);
    // A DC from GetDC has to be given back, with the same window.
    ReleaseDC(button, dc);
    return dots;
}

// The four flags are compared as one value through the defaulted operator, so a check covers both
// buttons at once.
struct Looks {
    bool okDefault, okDots, cancelDefault, cancelDots;
    friend bool operator==(const Looks&, const Looks&) = default;
};

// On the module's grey dialog: the second pixel of the border is black on the
// default button only, and only the focused button shows the dots.
TEST_F(ButtonControl, TheFocusShowsAsTheDottedRectangleAndTheDefaultBorder) {
    // Must run inside a step, since it reads pixels from the buttons on the screen.
    auto looks = [](HWND dialog) {
        HWND ok = GetDlgItem(dialog, IDOK), cancel = GetDlgItem(dialog, IDCANCEL);
        return Looks{screenPixel(onScreen(ok, 1, 1)) == RGB(0, 0, 0), focusDotsOn(ok) > 0,
                     screenPixel(onScreen(cancel, 1, 1)) == RGB(0, 0, 0), focusDotsOn(cancel) > 0};
    };
    std::vector<Looks> seenLooks;
    // Each step first records the look left by the step before and then causes the next change, so
    // the three entries are the start, after Tab and after the focus moved to the dialog.
    steps = {[&](HWND dialog) {
                 seenLooks.push_back(looks(dialog));
                 win16::automation::pressKey(VK_TAB);
             },
             [&](HWND dialog) {
                 seenLooks.push_back(looks(dialog));
                 SetFocus(dialog);
             },
             [&](HWND dialog) {
                 seenLooks.push_back(looks(dialog));
                 EndDialog(dialog, 0);
             }};
    run("ACQUIREPARAM");
    // Guards the indexing below if a step did not run.
    ASSERT_EQ(seenLooks.size(), 3u);
    EXPECT_EQ(seenLooks[0], (Looks{true, true, false, false})) << "at the start";
    EXPECT_EQ(seenLooks[1], (Looks{false, false, true, true})) << "after Tab";
    // With no button focused the default border goes back to OK, but no dots are drawn.
    EXPECT_EQ(seenLooks[2], (Looks{true, false, false, false})) << "the focus on the dialog";
}

// Space presses the focused button as a click does: sunk on the key's going
// down, the command on its coming up; the focus leaving between them drops it.
TEST_F(ButtonControl, SpaceIsAClickFromTheKeyboard) {
    // The result 7 comes from the last step, which ends the dialog if no command has done so
    // before.
    struct Case {
        const char* what;
        bool tabFirst;
        bool leaveBeforeRelease;
        int result;
    } cases[] = {
        {"OK", false, false, IDOK},
        {"Cancel, after Tab", true, false, IDCANCEL},
        {"the focus leaves before the release", false, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        next = 0;
        seen.clear();
        LRESULT stateWhileDown = 0;
        COLORREF cornerWhileDown = 0;
        // A count that cannot occur, so the test fails if the step that reads it never runs.
        size_t commandsWhileDown = 99;
        // Keys go where the focus is when they are posted, so Tab is handled first.
        steps = {[&](HWND dialog) {
                     if (c.tabFirst) win16::automation::pressKey(VK_TAB);
                     PostMessage(dialog, WM_NULL, 0, 0);
                 },
                 [&](HWND) { postKey(WM_KEYDOWN, VK_SPACE); },
                 [&](HWND dialog) {
                     // After Tab this is Cancel, otherwise OK.
                     HWND focus = GetFocus();
                     stateWhileDown = SendMessage(focus, BM_GETSTATE, 0, 0);
                     // The focused button is also the default, so 2,2 is the first pixel inside
                     // its two-pixel border: white highlight when up, shadow grey when sunk.
                     cornerWhileDown = screenPixel(onScreen(focus, 2, 2));
                     // Read before the release is posted, so a command sent on the key's going
                     // down would be counted.
                     commandsWhileDown = seenOf(WM_COMMAND).size();
                     if (c.leaveBeforeRelease) {
                         // The focus has left, so the release is posted to the button itself. Its
                         // lParam is 0xC0000001: a repeat count of 1, with bits 30 and 31 saying
                         // that the key was down and is now released. The button must still send
                         // no command.
                         SetFocus(dialog);
                         PostMessage(focus, WM_KEYUP, VK_SPACE, LPARAM(1 | (DWORD(3) << 30)));
                     } else {
                         postKey(WM_KEYUP, VK_SPACE);
                     }
                 },
                 [&](HWND dialog) { EndDialog(dialog, 7); }};
        EXPECT_EQ(run("ACQUIREPARAM"), c.result);
        // Compared exactly, so both the pushed and the focus bit must be set and no other.
        EXPECT_EQ(stateWhileDown, BST_PUSHED | BST_FOCUS);
        EXPECT_EQ(cornerWhileDown, RGB(128, 128, 128)) << "not sunk: the shadow is not at the top left";
        EXPECT_EQ(commandsWhileDown, 0u) << "the command came with the key's going down";
    }
}

}  // namespace
