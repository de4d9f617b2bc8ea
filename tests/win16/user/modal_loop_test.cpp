#include <gtest/gtest.h>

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
        for (WORD key : c.keys) steps.push_back([key](HWND) { win16::automation::pressKey(key); });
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
        EXPECT_EQ(expectedControl != 0, c.fromButton);
        EXPECT_FALSE(traced("as if Escape")) << "the keys ended it, not the loop";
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
    EXPECT_EQ(idleCalls, 1);
    EXPECT_EQ(modal, seen.front().window);
    EXPECT_TRUE(painted) << "the hook runs once painting is done";
    EXPECT_TRUE(traced("as if Escape"));
}

// WM_QUIT belongs to the program's own loop: the dialog gives way and hands it on.
TEST_F(ModalLoop, QuitEndsTheDialogAndIsPostedAgain) {
    steps = {[](HWND) { PostQuitMessage(5); }};
    EXPECT_EQ(run("ABOUTBOX"), IDCANCEL);
    EXPECT_TRUE(seenOf(WM_COMMAND).empty());
    EXPECT_EQ(seenOf(WM_DESTROY).size(), 1u);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 5);
}

}  // namespace
