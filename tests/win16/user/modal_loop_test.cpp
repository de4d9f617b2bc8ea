/*
 * Checks the loop that runs a modal dialog: keyboard navigation, the default button, and the ways
 * the loop ends. The fixture's run blocks until the dialog is over, so the work is done from
 * inside by callbacks: steps holds what to do at successive idle moments, next is the position in
 * it, and reaction is the dialog procedure. Keys sent in a step are handled after it returns, so
 * their effect is read in a later step or from the result of run. Tests that run several dialogs
 * reset this state before each one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dialog_fixture.h"

namespace {

using ModalLoop = DialogFixture;

TEST_F(ModalLoop, KeysBecomeDialogCommands) {
    struct Case {
        const char* dialog;
        std::vector<WORD> keys;
        int result;
        bool fromButton;  // lParam names the button that the command stands for
    } cases[] = {
        {"ACQUIREPARAM", {VK_RETURN}, IDOK, true},
        {"ACQUIREPARAM", {VK_ESCAPE}, IDCANCEL, true},
        {"ACQUIREPARAM", {VK_TAB, VK_RETURN}, IDCANCEL, true},  // Enter presses the focused button
        {"ACQUIREPARAM", {VK_TAB, VK_TAB, VK_RETURN}, IDOK, true},
        {"ABOUTBOX", {VK_RETURN}, IDOK, false},
        {"ABOUTBOX", {VK_ESCAPE}, IDCANCEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " result " + std::to_string(c.result));
        seen.clear();
        next = 0;
        steps.clear();
        // One step per key lets the loop handle a key completely before the next is sent.
        for (WORD key : c.keys) steps.push_back([key](HWND) { win16::automation::pressKey(key); });
        // Starts as a value that is neither 0 nor a looked-up control, so the ABOUTBOX rows fail
        // if no command arrives.
        HWND expectedControl = 0xFFFF;
        reaction = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_COMMAND) {
                expectedControl = GetDlgItem(dialog, int16_t(wParam));
                EXPECT_EQ(HWND(LOWORD(lParam)), expectedControl);
            }
            return endOnCommand(dialog, message, wParam, lParam);
        };
        EXPECT_EQ(run(c.dialog), c.result);
        EXPECT_EQ(seenOf(WM_COMMAND).size(), 1u);
        // GetDlgItem gave 0 if the dialog has no such button, so this tells a button's command
        // from a bare one.
        EXPECT_EQ(expectedControl != 0, c.fromButton);
        EXPECT_FALSE(traced("as if Escape")) << "the keys ended it, not the loop";
    }
}

// Tab and Shift+Tab go round the tab stops, the arrows round OK's group; the
// decorations and texts before it are no tab stops. The default look follows
// the focus among the push buttons, and DM_GETDEFID keeps the template's.
TEST_F(ModalLoop, TabShiftTabAndArrowsMoveTheFocusAndTheDefaultLook) {
    using Keys = std::function<void()>;
    auto press = [](WORD key) { return [key] { win16::automation::pressKey(key); }; };
    struct Case {
        const char* keys;
        Keys send;
        int16_t focused;
    } cases[] = {
        {"none", [] {}, IDOK},
        {"Tab", press(VK_TAB), IDCANCEL},
        {"Tab Tab", [] { win16::automation::pressKey(VK_TAB), win16::automation::pressKey(VK_TAB); }, IDOK},
        {"Shift+Tab", shiftTab, IDCANCEL},
        {"Tab Shift+Tab", [] { win16::automation::pressKey(VK_TAB), shiftTab(); }, IDOK},
        {"Right", press(VK_RIGHT), IDCANCEL},
        {"Down", press(VK_DOWN), IDCANCEL},
        {"Left", press(VK_LEFT), IDCANCEL},
        {"Right Up", [] { win16::automation::pressKey(VK_RIGHT), win16::automation::pressKey(VK_UP); }, IDOK},
        {"Shift held, then released before Tab", [] {
             // The release is queued ahead of Tab, so Shift is up again when the loop handles Tab,
             // which then counts as plain Tab.
             postKey(WM_KEYDOWN, VK_SHIFT), postKey(WM_KEYUP, VK_SHIFT), win16::automation::pressKey(VK_TAB);
         }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        next = 0;
        int16_t focused = 0;
        DWORD okStyle = 0, cancelStyle = 0;
        LRESULT defaultId = 0;
        // Something to handle, so that the loop goes idle again after doing nothing.
        steps = {[&](HWND dialog) { c.send(), PostMessage(dialog, WM_NULL, 0, 0); },
                 [&](HWND dialog) {
                     focused = GetDlgCtrlID(GetFocus());
                     // The low four bits of a button's style hold its type, which is where the
                     // default look is kept.
                     okStyle = DWORD(GetWindowLong(GetDlgItem(dialog, IDOK), GWL_STYLE)) & 0x0F;
                     cancelStyle = DWORD(GetWindowLong(GetDlgItem(dialog, IDCANCEL), GWL_STYLE)) & 0x0F;
                     defaultId = SendMessage(dialog, DM_GETDEFID, 0, 0);
                     EndDialog(dialog, 0);
                 }};
        run("ACQUIREPARAM");
        EXPECT_EQ(focused, c.focused);
        EXPECT_EQ(okStyle, DWORD(c.focused == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
        EXPECT_EQ(cancelStyle, DWORD(c.focused == IDCANCEL ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
        // The low word is the default id and the high word the flag that there is one. It stays OK
        // even in the rows where Cancel has the focus and the default look.
        EXPECT_EQ(defaultId, MAKELONG(IDOK, DC_HASDEFID));
    }
}

// Once the focus leaves the push buttons the dialog's default button has the
// default look again, and Enter presses it; DM_SETDEFID names another.
TEST_F(ModalLoop, TheDefaultButtonComesBackWhenTheFocusLeavesThePushButtons) {
    auto styleOf = [](HWND dialog, int16_t id) {
        return DWORD(GetWindowLong(GetDlgItem(dialog, id), GWL_STYLE)) & 0x0F;
    };
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        // The button that has the default look after act. It need not be the one named by
        // DM_SETDEFID: in the last row OK has the focus, so it keeps the look and takes Enter.
        int16_t lookingDefault;
        int result;  // of Enter
    } cases[] = {
        {"Tab, then the focus to the dialog", [](HWND d) { win16::automation::pressKey(VK_TAB), SetFocus(d); }, IDOK, IDOK},
        {"the focus to a text", [](HWND d) { SetFocus(GetDlgItem(d, 105)); }, IDOK, IDOK},
        {"DM_SETDEFID Cancel, focus on a text",
         [](HWND d) { SetFocus(GetDlgItem(d, 105)), SendMessage(d, DM_SETDEFID, IDCANCEL, 0); }, IDCANCEL, IDCANCEL},
        {"DM_SETDEFID Cancel while OK has the focus", [](HWND d) { SendMessage(d, DM_SETDEFID, IDCANCEL, 0); }, IDOK,
         IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        next = 0;
        DWORD okStyle = 0, cancelStyle = 0;
        steps = {[&](HWND dialog) { c.act(dialog), PostMessage(dialog, WM_NULL, 0, 0); },
                 [&](HWND dialog) {
                     okStyle = styleOf(dialog, IDOK);
                     cancelStyle = styleOf(dialog, IDCANCEL);
                     // Pressed after the styles are read, because it ends the dialog; run then
                     // returns the id of the button that Enter reached.
                     win16::automation::pressKey(VK_RETURN);
                 }};
        EXPECT_EQ(run("ACQUIREPARAM"), c.result);
        EXPECT_EQ(okStyle, DWORD(c.lookingDefault == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
        EXPECT_EQ(cancelStyle, DWORD(c.lookingDefault == IDCANCEL ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
    }
}

TEST_F(ModalLoop, DialogNobodyCanReachEndsAsEscape) {
    struct Case {
        const char* what;
        bool endsOnCommand;
        const char* traceLine;
    } cases[] = {
        {"ends on Cancel", true, "as if Escape"},
        {"ignores every command", false, "Escape did not end it"},
    };
    // With no hook and no input queued, nothing can end the dialog from outside, so the loop has
    // to do it.
    win16::automation::setIdleHook({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win16::testing::clearTrace();
        seen.clear();
        if (c.endsOnCommand)
            reaction = endOnCommand;
        else
            reaction = [](HWND, UINT message, WPARAM, LPARAM) -> BOOL { return message == WM_INITDIALOG; };
        EXPECT_EQ(run("ABOUTBOX"), IDCANCEL);
        EXPECT_TRUE(traced(c.traceLine));
        auto commands = seenOf(WM_COMMAND);
        // The loop tries Cancel once. If the dialog ignores it, the loop gives up and still
        // returns IDCANCEL.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].wParam, IDCANCEL);
    }
}

// A hook that does nothing leaves the dialog where nothing can reach it.
TEST_F(ModalLoop, HookSeesThePaintedDialog) {
    HWND modal = 0;
    bool painted = false;
    steps = {[&](HWND window) {
        modal = window;
        painted = !seenOf(WM_ERASEBKGND).empty();
    }};
    EXPECT_EQ(run("ABOUTBOX"), IDCANCEL);
    // After one idle call that brings no new message the loop stops waiting, instead of calling
    // the hook forever.
    EXPECT_EQ(idleCalls, 1);
    EXPECT_EQ(modal, seen.front().window);
    EXPECT_TRUE(painted) << "the hook runs once painting is done";
    EXPECT_TRUE(traced("as if Escape"));
}

// WM_QUIT belongs to the program's own loop: the dialog gives way and hands it on.
TEST_F(ModalLoop, QuitEndsTheDialogAndIsPostedAgain) {
    steps = {[](HWND) { PostQuitMessage(5); }};
    EXPECT_EQ(run("ABOUTBOX"), IDCANCEL);
    // The dialog closes without a Cancel command, so its procedure cannot take the quit for a
    // user's choice, although the result is IDCANCEL.
    EXPECT_TRUE(seenOf(WM_COMMAND).empty());
    EXPECT_EQ(seenOf(WM_DESTROY).size(), 1u);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    // The exit code given to PostQuitMessage survives being handed on.
    EXPECT_EQ(msg.wParam, 5);
}

}  // namespace
