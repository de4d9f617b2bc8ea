/*
 * Runs dialogs of the module and checks what the dialog manager does with size, fonts, focus, tab
 * order, owners, return values and nesting. A test first sets steps, and a reaction where ending
 * on a command is not enough, then calls run, which blocks until the dialog has ended. The steps
 * run inside that modal loop, look at the live windows there and leave results in captured locals.
 * The test compares these and the recorded messages after run has returned. Most scripts end their
 * dialog themselves, by a key, a posted command or EndDialog; the first leaves that to the
 * automation's Escape.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dialog_fixture.h"

namespace {

using win16::automation::pressKey;

// One control as the template describes it: position and size in dialog units, and kind as the
// style bits beyond WS_CHILD and WS_VISIBLE.
struct ExpectedControl {
    WORD id;
    const char* className;
    DWORD kind;
    int16_t x, y, cx, cy;
};

// The About box template as the module's resources give it.
constexpr ExpectedControl kAboutBox[] = {
    {4455, "button", BS_OWNERDRAW, 1, 1, 148, 22}, {8806, "button", BS_OWNERDRAW, 3, 3, 18, 18},
    {8808, "button", BS_OWNERDRAW, 90, 3, 57, 18}, {105, "static", SS_LEFT, 22, 4, 68, 8},
    {106, "static", SS_LEFT, 22, 12, 68, 8},       {100, "static", SS_CENTER, 5, 30, 140, 15},
    {101, "static", SS_CENTER, 20, 50, 110, 120},
};

using DialogManager = DialogFixture;

TEST_F(DialogManager, BuildsTheTemplateInDialogUnitsOfItsFont) {
    Units units = moduleDialogUnits();
    ASSERT_GT(units.x, 0);
    HWND dialog = 0;
    steps = {[&](HWND modal) {
        dialog = modal;
        RECT client;
        GetClientRect(dialog, &client);
        // The template's size is that of the client area, so the frame comes on top of it.
        RECT whole = pixelsOf(units, 22, 17, 150, 170);
        EXPECT_EQ(client.right, whole.right - whole.left);
        EXPECT_EQ(client.bottom, whole.bottom - whole.top);
        POINT origin = onScreen(dialog, 0, 0);
        EXPECT_EQ(origin.x, whole.left);  // no owner: the screen
        EXPECT_EQ(origin.y, whole.top);
        RECT frame;
        GetWindowRect(dialog, &frame);
        EXPECT_EQ(frame.right - frame.left, client.right + 8) << "a 4-pixel modal frame";

        HFONT font = HFONT(SendMessage(dialog, WM_GETFONT, 0, 0));
        LOGFONT logFont;
        // Filled with 0x55 first, so that a field GetObject leaves unwritten does not pass as a
        // value it set.
        std::memset(&logFont, 0x55, sizeof logFont);
        ASSERT_EQ(GetObject(font, sizeof logFont, &logFont), int(sizeof logFont));
        EXPECT_EQ(logFont.lfHeight, -13);
        EXPECT_EQ(logFont.lfWeight, FW_NORMAL);
        EXPECT_STREQ(logFont.lfFaceName, "Arial");

        for (const ExpectedControl& c : kAboutBox) {
            SCOPED_TRACE(c.id);
            HWND control = GetDlgItem(dialog, int16_t(c.id));
            // A failed ASSERT in here leaves only the step, not the test: the dialog goes on and
            // the checks after run still happen.
            ASSERT_NE(control, 0);
            char name[32] = "";
            GetClassName(control, name, sizeof name);
            EXPECT_STRCASEEQ(name, c.className);
            EXPECT_EQ(DWORD(GetWindowLong(control, GWL_STYLE)), WS_CHILD | WS_VISIBLE | c.kind);
            RECT expected = pixelsOf(units, c.x, c.y, c.cx, c.cy);
            RECT actual = placeInParent(control);
            EXPECT_TRUE(EqualRect(&actual, &expected))
                << actual.left << "," << actual.top << "," << actual.right << "," << actual.bottom;
            // The handle itself is compared: the controls share the dialog's one font, not equal
            // copies of it.
            EXPECT_EQ(HFONT(SendMessage(control, WM_GETFONT, 0, 0)), font) << "WM_SETFONT given";
        }
    }};
    // "AboutBox" names ABOUTBOX: names match regardless of case.
    EXPECT_EQ(run("AboutBox", 0, 0x12345), IDCANCEL);  // ends by Escape once nothing more can happen
    ASSERT_NE(dialog, 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().message, WM_INITDIALOG);
    EXPECT_EQ(seen.front().wParam, 0) << "no tab stop in the About box";
    // 0x12345 does not fit into 16 bits: a parameter cut to a word would arrive as 0x2345.
    EXPECT_EQ(seen.front().lParam, 0x12345);
    EXPECT_EQ(seenOf(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(DialogManager, ControlsKeepTheFontTheyAreGiven) {
    HFONT other = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
    steps = {[&](HWND dialog) {
        for (int16_t id : {105, IDOK}) {
            HWND control = GetDlgItem(dialog, id);
            SendMessage(control, WM_SETFONT, other, TRUE);
            EXPECT_EQ(HFONT(SendMessage(control, WM_GETFONT, 0, 0)), other) << id;
        }
        EndDialog(dialog, 9);
    }};
    EXPECT_EQ(run("ACQUIREPARAM"), 9);
    // Deleted only after run has destroyed the controls that were told to use it.
    DeleteObject(other);
}

TEST_F(DialogManager, FocusStartsOnTheFirstTabStop) {
    HWND focused = 0, okButton = 0;
    steps = {[&](HWND dialog) {
        // endOnCommand answers TRUE to WM_INITDIALOG, which leaves the initial focus to the dialog
        // manager; by the first idle call it is set.
        focused = GetFocus();
        okButton = GetDlgItem(dialog, IDOK);
        EndDialog(dialog, 3);
    }};
    EXPECT_EQ(run("ACQUIREPARAM"), 3);
    ASSERT_NE(okButton, 0);
    EXPECT_EQ(focused, okButton);
    EXPECT_EQ(seen.front().message, WM_INITDIALOG);
    EXPECT_EQ(HWND(seen.front().wParam), okButton);
}

// In the capture dialog OK and Cancel are the tab stops and OK's group; the
// first group holds the disabled decorations and the two texts.
TEST_F(DialogManager, NextTabAndGroupItemsInTemplateOrder) {
    struct Case {
        const char* what;
        bool group;
        int16_t from;  // 0: no control
        bool previous;
        int16_t expected;
    } cases[] = {
        {"Tab from OK", false, IDOK, false, IDCANCEL},
        {"Tab from Cancel wraps round", false, IDCANCEL, false, IDOK},
        {"Shift+Tab from OK", false, IDOK, true, IDCANCEL},
        {"Tab from no control", false, 0, false, IDOK},
        {"Shift+Tab from no control", false, 0, true, IDCANCEL},
        {"Tab from a text, no tab stop", false, 105, false, IDOK},
        {"group of OK", true, IDOK, false, IDCANCEL},
        {"group of OK, backwards", true, IDCANCEL, true, IDOK},
        {"group of the texts: the decorations are disabled", true, 105, false, 106},
        {"group of the texts wraps round", true, 106, false, 105},
        {"group of the texts, backwards", true, 105, true, 106},
    };
    steps = {[&](HWND dialog) {
        for (const Case& c : cases) {
            HWND from = c.from ? GetDlgItem(dialog, c.from) : HWND(0);
            HWND got = c.group ? GetNextDlgGroupItem(dialog, from, c.previous) : GetNextDlgTabItem(dialog, from, c.previous);
            EXPECT_EQ(GetDlgCtrlID(got), c.expected) << c.what;
        }
        // This comes after the table, whose cases need Cancel enabled. With Cancel off, the search
        // from OK wraps round to OK itself.
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, IDOK), FALSE), GetDlgItem(dialog, IDOK))
            << "the only tab stop left";
        EndDialog(dialog, 0);
    }};
    run("ACQUIREPARAM");
}

TEST_F(DialogManager, PlacedOnTheOwnerWhichIsDisabledMeanwhile) {
    HWND owner = makeOwner(100, 60, 500, 400);
    ASSERT_NE(owner, 0);
    Units units = moduleDialogUnits();
    // Starts as true, so that a step that never runs fails the check below.
    bool ownerEnabled = true;
    steps = {[&](HWND dialog) {
        ownerEnabled = IsWindowEnabled(owner);
        POINT origin = onScreen(dialog, 0, 0);
        POINT ownerOrigin = onScreen(owner, 0, 0);
        // Only left and top count: the template's position is measured from the corner of the
        // owner's client area.
        RECT expected = pixelsOf(units, 22, 17, 0, 0);
        EXPECT_EQ(origin.x - ownerOrigin.x, expected.left);
        EXPECT_EQ(origin.y - ownerOrigin.y, expected.top);
        // Return ends the About box with IDOK although the template has no control of that id.
        pressKey(VK_RETURN);
    }};
    EXPECT_EQ(run("ABOUTBOX", owner), IDOK);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST_F(DialogManager, AnOwnerThatIsNoWindowIsLeftOut) {
    steps = {[](HWND) { win16::automation::pressKey(VK_RETURN); }};
    EXPECT_EQ(run("ABOUTBOX", 0x7777), IDOK);
    EXPECT_TRUE(traced("is no window"));
}

TEST_F(DialogManager, EndDialogValueIsReturnedAfterDestroy) {
    // Taken before run, so that the comparison at the end counts only what this dialog left
    // allocated.
    int blocks = win16::testing::liveGlobalBlocks();
    reaction = [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        // The value differs from the command's id, IDOK, so the result can only have come from
        // this call.
        if (message == WM_COMMAND) EndDialog(dialog, 1234);
        return message == WM_INITDIALOG || message == WM_COMMAND;
    };
    steps = {[](HWND) { pressKey(VK_RETURN); }};
    EXPECT_EQ(run("ABOUTBOX"), 1234);
    ASSERT_EQ(seenOf(WM_COMMAND).size(), 1u);
    size_t command = 0, destroy = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].message == WM_COMMAND) command = i;
        // Without a WM_DESTROY the index stays 0 and the comparison below fails.
        if (seen[i].message == WM_DESTROY) destroy = i;
    }
    EXPECT_GT(destroy, command) << "WM_DESTROY reaches the procedure after the end";
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks) << "template or draw records left behind";
}

TEST_F(DialogManager, ADialogCommandComesFromItsControlWhenThereIsOne) {
    constexpr int16_t kLogo = 8806;  // the About box has this button, but no OK
    for (int16_t id : {kLogo, int16_t(IDOK)}) {
        SCOPED_TRACE(id);
        // Both rounds use one fixture. With next still at 1 the second round's single step would
        // be skipped and no command posted.
        seen.clear();
        next = 0;
        HWND control = 0;
        steps = {[&](HWND dialog) {
            control = GetDlgItem(dialog, id);
            EXPECT_TRUE(win16::automation::postDialogCommand(dialog, id));
        }};
        EXPECT_EQ(run("ABOUTBOX"), id);
        auto commands = seenOf(WM_COMMAND);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].wParam, WPARAM(id));
        // The low word names the control and the high word the notification; a command without a
        // control, here IDOK, carries 0.
        EXPECT_EQ(commands[0].lParam, control ? LPARAM(MAKELONG(control, BN_CLICKED)) : LPARAM(0));
        EXPECT_EQ(control != 0, id == kLogo);
    }
    EXPECT_FALSE(win16::automation::postDialogCommand(0x7777, IDOK));
    // 30583 is 0x7777 in decimal.
    EXPECT_TRUE(traced("postDialogCommand: 30583 is not a window"));
}

TEST_F(DialogManager, RefusesWhatItCannotBuild) {
    EXPECT_EQ(run("NOSUCHDIALOG"), -1);
    EXPECT_TRUE(traced("NOSUCHDIALOG"));
    EXPECT_EQ(DialogBox(module, "ABOUTBOX", 0, FARPROC{0}), -1);
    // Both calls fail before a dialog procedure is called.
    EXPECT_TRUE(seen.empty());
}

TEST_F(DialogManager, NestedMessageBoxAndDialog) {
    HWND outer = 0;
    int boxAnswer = 0, innerAnswer = 0;
    bool outerEnabledUnderBox = true, outerEnabledUnderInner = true;
    // The sequence: the outer dialog's WM_INITDIALOG opens the box, the first step closes it, the
    // second presses Return, whose WM_COMMAND runs the inner dialog, and the third ends that with
    // Escape. The inner WM_INITDIALOG opens no second box, because outer is already set.
    reaction = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG && !outer) {
            // Set before MessageBox, whose loop runs the first step, which compares with outer.
            outer = dialog;
            boxAnswer = MessageBox(dialog, "inner", "Nested", MB_OK);
        } else if (message == WM_COMMAND && dialog == outer) {
            innerAnswer = run("ACQUIREPARAM", outer);
            EndDialog(dialog, int16_t(100 + innerAnswer));
        } else if (message == WM_COMMAND) {
            EndDialog(dialog, int16_t(wParam));
        }
        return message == WM_INITDIALOG || message == WM_COMMAND;
    };
    steps = {
        [&](HWND modal) {
            EXPECT_NE(modal, outer) << "the box runs its own loop";
            outerEnabledUnderBox = IsWindowEnabled(outer);
            EXPECT_TRUE(win16::automation::closeMessageBox());
        },
        [&](HWND modal) {
            EXPECT_EQ(modal, outer);
            EXPECT_TRUE(IsWindowEnabled(outer));
            EXPECT_FALSE(win16::automation::closeMessageBox()) << "no box is open";
            pressKey(VK_RETURN);
        },
        [&](HWND modal) {
            EXPECT_NE(modal, outer);
            outerEnabledUnderInner = IsWindowEnabled(outer);
            pressKey(VK_ESCAPE);
        },
    };
    // Escape ends the inner dialog with IDCANCEL, 2, and the reaction adds 100.
    EXPECT_EQ(run("ABOUTBOX"), 102);
    EXPECT_EQ(boxAnswer, IDOK);
    EXPECT_EQ(innerAnswer, IDCANCEL);
    EXPECT_FALSE(outerEnabledUnderBox);
    EXPECT_FALSE(outerEnabledUnderInner);
    auto boxes = win16::testing::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, outer);
}

}  // namespace
