/*
 * Checks the message queue: sending against posting, filters, the low priority of paint and quit
 * messages, key translation and key state. Messages are posted to fixture windows and taken out by
 * hand with PeekMessage or GetMessage instead of pump, so that the order and the moment of removal
 * can be seen. A test may set reaction to answer a message itself; returning nullopt leaves the
 * message to the usual handling. What reached a window procedure is read from seen.
 */
#include "window_fixture.h"

namespace {

using Messages = WindowFixture;

TEST_F(Messages, SendCallsAtOncePostWaitsInTheQueue) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10);
    reaction = [](HWND, UINT m, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) return LRESULT(wParam * 2);
        return std::nullopt;
    };
    seen.clear();
    // The procedure's answer, 21 * 2, comes straight back to the sender, and the call is in seen
    // without the queue being touched.
    EXPECT_EQ(SendMessage(w, WM_USER, 21, 0), 42);
    ASSERT_EQ(seen.size(), 1u);

    EXPECT_TRUE(PostMessage(w, WM_USER + 1, 1, 10));
    EXPECT_TRUE(PostMessage(w, WM_USER + 2, 2, 20));
    EXPECT_EQ(seen.size(), 1u);
    MSG msg;
    // Filling the structure with junk first makes sure that the fields checked below were really
    // written.
    std::memset(&msg, 0x55, sizeof msg);
    // PM_NOREMOVE leaves the message queued, so the next call must find the same one again.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(LPARAM(msg.lParam), 10);
    // This equality holds only while the tick count stands still between the post and this line.
    EXPECT_EQ(DWORD(msg.time), GetTickCount());
    DispatchMessage(&msg);
    EXPECT_EQ(seen.back(), (Seen{w, WM_USER + 1, 1, 10}));
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_USER + 2));
    // The window is not visible, so no paint message turns up once the queue is empty.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(Messages, PeekFiltersByWindowAndRange) {
    HWND a = make(WS_POPUP, 0, 0, 10, 10);
    HWND b = make(WS_POPUP, 0, 0, 10, 10);
    PostMessage(a, WM_USER, 0, 0);
    PostMessage(b, WM_USER + 5, 0, 0);
    PostMessage(a, WM_CHAR, 'x', 0);
    struct Case {
        HWND window;
        UINT first, last;
        BOOL found;
        HWND foundWindow;
        UINT foundMessage;
    } cases[] = {
        {0, 0, 0, TRUE, a, WM_USER},
        {b, 0, 0, TRUE, b, WM_USER + 5},
        {a, WM_KEYDOWN, WM_CHAR, TRUE, a, WM_CHAR},
        {b, WM_KEYDOWN, WM_CHAR, FALSE, 0, 0},
        {0, WM_USER + 1, WM_USER + 9, TRUE, b, WM_USER + 5},
        {0, WM_MOUSEMOVE, WM_MBUTTONUP, FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window) + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
        MSG msg{};
        // Peeking without removal keeps the queue the same for all the rows.
        EXPECT_EQ(PeekMessage(&msg, c.window, c.first, c.last, PM_NOREMOVE), c.found);
        if (c.found) {
            EXPECT_EQ(msg.hwnd, c.foundWindow);
            EXPECT_EQ(msg.message, c.foundMessage);
        }
    }
    MSG msg;
    // Takes the last message posted out of turn; the next unfiltered call must still give the
    // oldest.
    ASSERT_TRUE(PeekMessage(&msg, a, WM_CHAR, WM_CHAR, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER));  // the rest kept their order
}

TEST_F(Messages, PaintComesOnlyWhenTheQueueIsEmptyAndUntilValidated) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    reaction = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PAINT) return 0;  // a procedure that never validates
        return std::nullopt;
    };
    PostMessage(w, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    // Dispatching does not validate the window here, so its update region stays and the paint
    // message is produced again each time.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, UINT(WM_PAINT));
        EXPECT_EQ(msg.hwnd, w);
        DispatchMessage(&msg);
    }
    // A posted message overtakes the paint that is still due.
    PostMessage(w, WM_USER + 1, 0, 0);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
    ValidateRect(w, nullptr);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
}

TEST_F(Messages, QuitComesAfterPostedMessagesAndEndsGetMessage) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10);
    // Posted first and yet delivered second: quitting waits until the posted messages are gone.
    PostQuitMessage(7);
    PostMessage(w, WM_USER, 0, 0);
    MSG msg;
    EXPECT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_USER));
    EXPECT_FALSE(GetMessage(&msg, w, 0, 0));  // a window filter does not hold it back
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7);
    // Taking WM_QUIT out uses it up; it does not come back as a due paint does.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(Messages, GetMessageWithNothingToWaitForEndsInsteadOfHanging) {
    MSG msg;
    // No window, message or quit request exists, so waiting could not end. The call answers as if
    // WM_QUIT had come and leaves a trace line.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_TRUE(traced("no message can ever arrive"));
}

TEST_F(Messages, TranslateQueuesTheCharacterOfAKey) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10);
    struct Case {
        WPARAM key;
        WPARAM character;  // 0: none
    } cases[] = {{'A', 'a'}, {'7', '7'}, {VK_RETURN, '\r'}, {VK_ESCAPE, 0x1B}, {VK_SPACE, ' '}, {0x70, 0}};
    for (const Case& c : cases) {
        // The key message is built by hand and never queued, so whatever the queue holds
        // afterwards came from TranslateMessage.
        MSG key{w, WM_KEYDOWN, c.key, 1, 0, {0, 0}};
        EXPECT_EQ(TranslateMessage(&key), c.character != 0) << c.key;
        MSG msg;
        if (c.character == 0) {
            EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
            continue;
        }
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, UINT(WM_CHAR));
        EXPECT_EQ(msg.wParam, c.character);
    }
    MSG up{w, WM_KEYUP, 'A', 1, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&up));
}

// A key is down for the program from the moment its WM_KEYDOWN leaves the
// queue until its WM_KEYUP does, not while they wait in it or are peeked at.
TEST_F(Messages, KeyStateFollowsTheKeyMessagesTakenFromTheQueue) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10);
    MSG msg;
    PostMessage(w, WM_KEYDOWN, VK_SHIFT, 1);
    // GetKeyState sets the top bit of its signed 16-bit result while a key is down, so negative
    // means down.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "still queued";
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "only peeked at";
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_TAB), 0) << "another key";
    // Bits 30 and 31 mark a key that was down and is now being released, giving 0xC0000001. The
    // cast to DWORD keeps the shift out of the sign bit of an int.
    PostMessage(w, WM_KEYUP, VK_SHIFT, LPARAM(1 | (DWORD(3) << 30)));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "the release is still queued";
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Messages, DestroyedWindowsLoseTheirPostedMessages) {
    HWND a = make(WS_POPUP, 0, 0, 10, 10);
    HWND b = make(WS_POPUP, 0, 0, 10, 10);
    PostMessage(a, WM_USER, 0, 0);
    PostMessage(b, WM_USER, 0, 0);
    DestroyWindow(a);
    MSG msg;
    // The message for a was queued first, so getting the one for b proves that destroying a
    // removed it.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
}

TEST_F(Messages, CallWindowProcReachesTheProcedureGiven) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10);
    seen.clear();
    CallWindowProc(proc, w, WM_USER, 3, 4);
    EXPECT_EQ(seen, (std::vector<Seen>{{w, WM_USER, 3, 4}}));
    // A null procedure is not called; the result is simply 0.
    EXPECT_EQ(CallWindowProc(FARPROC{0}, w, WM_USER, 0, 0), 0);
}

}  // namespace
