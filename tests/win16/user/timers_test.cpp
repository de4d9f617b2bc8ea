/*
 * Checks when timers fire, how they rank against posted messages and paints, and when they end.
 * Time is virtual, so delays can be compared exactly: GetMessage lets the clock run on to the next
 * due timer, while PeekMessage answers only for the present moment. Tests that measure a delay
 * subtract the time at which they set the timer. A false answer from waitForMessage at the end of
 * a test shows that no timer is left to wake it.
 */
#include "window_fixture.h"

namespace {

using Timers = WindowFixture;

// A timer procedure is a plain function that can't reach the fixture, so its calls go into this
// static list. It outlives a test, so a test that uses it must clear it first.
std::vector<std::pair<UINT, DWORD>>& procCalls() {
    static std::vector<std::pair<UINT, DWORD>> calls;
    return calls;
}

void timerProc(HWND window, UINT message, UINT id, DWORD time) { procCalls().push_back({id, time}); }

TEST_F(Timers, FireInVirtualTimeWithoutWallTime) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10);
    DWORD start = win16::testing::virtualTime();
    ASSERT_EQ(SetTimer(w, 1, 40, FARPROC{0}), 1u);
    ASSERT_EQ(SetTimer(w, 2, 100, FARPROC{0}), 2u);
    std::vector<DWORD> first, second;
    MSG msg;
    for (;;) {
        ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
        ASSERT_EQ(msg.message, UINT(WM_TIMER));
        // A firing at exactly 1000 still counts, and the first one after it ends the loop without
        // being dispatched. That leaves 1000 / 40 = 25 and 1000 / 100 = 10 firings, 35 WM_TIMER
        // messages in all.
        if (msg.time - start > 1000) break;
        EXPECT_EQ(DWORD(msg.time), GetTickCount());
        (msg.wParam == 1 ? first : second).push_back(msg.time - start);
        DispatchMessage(&msg);
    }
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(second.size(), 10u);
    // The period is counted from the due time, so no delay builds up: the third firing comes at
    // 120.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], 40 * (i + 1));
    EXPECT_EQ(seenOf(WM_TIMER).size(), 35u);
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 1));
    EXPECT_TRUE(KillTimer(w, 2));
    EXPECT_FALSE(win16::user::waitForMessage());
}

// While a loop waits on another window only, a fast timer falls many periods
// behind; it then fires once, and its next time is a period after that.
TEST_F(Timers, ATimerThatFellBehindFiresOnce) {
    HWND fast = make(WS_POPUP, 0, 0, 10, 10), slow = make(WS_POPUP, 0, 0, 10, 10);
    DWORD start = win16::testing::virtualTime();
    SetTimer(fast, 1, 10, FARPROC{0});
    SetTimer(slow, 2, 100, FARPROC{0});
    MSG msg;
    // The filter lets only messages for slow through, so the clock passes ten due times of the
    // fast timer, from 10 to 100, without delivering it.
    ASSERT_TRUE(GetMessage(&msg, slow, 0, 0));
    EXPECT_EQ(msg.time - start, 100u);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, fast);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "one WM_TIMER for nine missed periods";
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.hwnd, fast);
    // The late firing happened at 100, so the next is due at 100 + 10 = 110.
    EXPECT_EQ(msg.time - start, 110u);
}

// Input and posted messages come before a due timer and a pending paint, and
// a window invalidated twice is painted once.
TEST_F(Timers, DueTimersAndPaintsWaitForPostedMessages) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    SetTimer(w, 1, 10, FARPROC{0});
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    ASSERT_EQ(msg.message, UINT(WM_PAINT));  // the first show
    DispatchMessage(&msg);
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    ASSERT_EQ(msg.message, UINT(WM_TIMER));
    // The two halves together cover the client area but are invalidated separately, to show that
    // they merge into one WM_PAINT.
    RECT left{0, 0, 5, 10}, right{5, 0, 10, 10};
    InvalidateRect(w, &left, FALSE);
    InvalidateRect(w, &right, FALSE);
    PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessage(w, WM_USER, 0, 0);
    std::vector<UINT> order;
    // The limit of 4 is needed because the running timer would supply GetMessage with messages
    // without end.
    for (int i = 0; i < 4 && GetMessage(&msg, 0, 0, 0); ++i) {
        order.push_back(msg.message);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_LBUTTONDOWN, WM_USER, WM_PAINT, WM_TIMER}));
    KillTimer(w, 1);
}

TEST_F(Timers, SettingATimerAgainRestartsIt) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10);
    DWORD start = win16::testing::virtualTime();
    SetTimer(w, 5, 100, FARPROC{0});
    // The same window and id replace the earlier timer rather than adding one: the first message
    // comes at 30, not at 100.
    SetTimer(w, 5, 30, FARPROC{0});
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.time - start, 30u);
    DestroyWindow(w);  // takes its timers along
    EXPECT_FALSE(win16::user::waitForMessage());
}

TEST_F(Timers, ATimerProcedureIsCalledByDispatch) {
    procCalls().clear();
    FARPROC callback = MakeProcInstance(timerProc, 0);
    EXPECT_EQ(SetTimer(0, 0, 10, FARPROC{0}), 0u);  // no window and no procedure: no one to tell
    // Without a window the id passed in is not used; SetTimer picks one itself, and two timers
    // with the same procedure must get different ids.
    UINT id = SetTimer(0, 0, 10, callback);
    ASSERT_NE(id, 0u);
    UINT other = SetTimer(0, 0, 10, callback);
    EXPECT_NE(other, id);
    // Removed so that the next message can only come from the first timer.
    KillTimer(0, other);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    // The message carries the procedure's address in lParam, and DispatchMessage calls that
    // procedure, as there is no window to receive it.
    EXPECT_EQ(DWORD(msg.lParam), callback.value);
    DispatchMessage(&msg);
    ASSERT_EQ(procCalls().size(), 1u);
    EXPECT_EQ(procCalls()[0], std::make_pair(id, DWORD(msg.time)));

    // A WM_TIMER naming a procedure that is no live timer's calls nothing.
    KillTimer(0, id);
    DispatchMessage(&msg);
    EXPECT_EQ(procCalls().size(), 1u);
    EXPECT_TRUE(traced("no live timer"));
    FreeProcInstance(callback);
}

TEST_F(Timers, AWindowTimerNeedsAWindowAndAnId) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10);
    EXPECT_EQ(SetTimer(w, 0, 10, FARPROC{0}), 0u);
    EXPECT_EQ(SetTimer(0x1236, 1, 10, FARPROC{0}), 0u);
    // Neither refused call may leave a timer behind.
    EXPECT_FALSE(win16::user::waitForMessage());
}

}  // namespace
