/*
 * Checks the life of windows: class registration, creation, the tree of parents and owners, text,
 * enabling and destruction, and the answers given for handles that are no window. The fixture's
 * procedure records messages in seen, and tests compare that record with the expected order.
 * Through reaction a test steps into the middle of an operation, to refuse a creation or to
 * destroy windows while others are dying.
 */
#include <cstring>

#include "window_fixture.h"

namespace {

using Windows = WindowFixture;

TEST_F(Windows, ClassNamesIgnoreCaseAndCannotBeRegisteredTwice) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = 0x2000;
    // Differs only in case from the class SetUp registered, so a second registration must fail.
    wc.lpszClassName = "RECORDER";
    EXPECT_FALSE(RegisterClass(&wc));

    HWND w = make(WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(w, 0);
    char name[32];
    std::memset(name, 0x55, sizeof name);
    // The answer leaves out the terminating zero, but the size given includes it: a size of 4
    // yields 3 characters. The 0x55 filling would expose a missing terminator.
    EXPECT_EQ(GetClassName(w, name, sizeof name), 8);
    EXPECT_STREQ(name, "Recorder");
    EXPECT_EQ(GetClassName(w, name, 4), 3);
    EXPECT_STREQ(name, "Rec");

    EXPECT_FALSE(UnregisterClass("recorder", 0x2000));  // a window is alive
    DestroyWindow(w);
    // Both refusals must leave the class registered, because TearDown expects its own
    // UnregisterClass to succeed.
    EXPECT_FALSE(UnregisterClass("recorder", 0x3000));  // not the registering instance
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
}

TEST_F(Windows, CreationSendsItsMessagesInOrder) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 10, 20, 30, 40);
    ASSERT_NE(w, 0);
    // Size and position are told before the window is shown, and activation and focus follow
    // because it is a visible top-level window.
    std::vector<UINT> expected{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS};
    EXPECT_EQ(messagesOf(w), expected);
    // A popup without a frame has a client area as large as the window, so the size passed to make
    // comes back unchanged.
    EXPECT_EQ(seenOf(WM_SIZE)[0].lParam, MAKELONG(30, 40));
    EXPECT_EQ(seenOf(WM_MOVE)[0].lParam, MAKELONG(10, 20));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    EXPECT_EQ(GetWindowLong(w, GWL_STYLE), LONG(WS_POPUP | WS_VISIBLE));
}

TEST_F(Windows, RefusalInCreationLeavesNoWindow) {
    for (UINT refusing : {UINT(WM_NCCREATE), UINT(WM_CREATE)}) {
        seen.clear();
        reaction = [refusing](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            // The two messages refuse in different ways: WM_NCCREATE by answering 0, WM_CREATE by
            // answering -1.
            if (m == refusing) return refusing == WM_CREATE ? -1 : 0;
            return std::nullopt;
        };
        EXPECT_EQ(make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10), 0);
        ASSERT_FALSE(seen.empty());
        // Since make answers 0, the handle the window had for a while is taken from the first
        // message recorded.
        HWND w = seen[0].window;
        EXPECT_FALSE(IsWindow(w));
        // After either refusal the window must still get WM_NCDESTROY as its last message, and
        // must never be shown.
        EXPECT_EQ(messagesOf(w).back(), UINT(WM_NCDESTROY));
        EXPECT_TRUE(seenOf(WM_SHOWWINDOW).empty());
    }
}

TEST_F(Windows, TreeAnswersForParentsIdsAndWords) {
    HWND owner = make(WS_POPUP, 0, 0, 100, 100);
    HWND popup = make(WS_POPUP, 0, 0, 50, 50, owner);
    HWND child = make(WS_CHILD, 0, 0, 10, 10, popup, 105);
    HWND other = make(WS_CHILD, 0, 0, 10, 10, popup, 106);
    // Has the same id as other but sits one level deeper, so a search that looked below the direct
    // children could answer the wrong window.
    HWND grandchild = make(WS_CHILD, 0, 0, 5, 5, child, 106);
    ASSERT_TRUE(owner && popup && child && other && grandchild);
    EXPECT_EQ(make(WS_CHILD, 0, 0, 1, 1), 0);  // a child needs a parent

    EXPECT_EQ(GetParent(child), popup);
    EXPECT_EQ(GetParent(popup), owner);  // a top-level window answers its owner
    EXPECT_EQ(GetParent(owner), 0);
    EXPECT_EQ(GetDlgItem(popup, 105), child);
    EXPECT_EQ(GetDlgItem(popup, 106), other);  // direct children only
    EXPECT_EQ(GetDlgItem(popup, 107), 0);
    EXPECT_EQ(GetDlgCtrlID(grandchild), 106);
    EXPECT_EQ(GetWindowWord(child, GWW_ID), 105);
    EXPECT_EQ(GetWindowWord(child, GWW_HINSTANCE), 0x2000);
    EXPECT_EQ(GetWindowWord(child, GWW_HWNDPARENT), popup);
    EXPECT_EQ(GetWindowWord(popup, GWW_HWNDPARENT), owner);
    EXPECT_EQ(GetWindowWord(child, 0), 0);  // extra bytes start zeroed
    EXPECT_EQ(GetWindowLong(child, 0), 0);
    // The extra bytes are numbered 0 to 3, and a word at offset 3 would need byte 4 as well. The
    // read answers 0 and leaves a line in the trace.
    EXPECT_EQ(GetWindowWord(child, 3), 0);  // past the 4 extra bytes
    EXPECT_TRUE(traced("outside the window's 4 extra bytes"));
}

TEST_F(Windows, DestructionSendsDestroyTopDownThenNcDestroyBottomUp) {
    HWND parent = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND first = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 1);
    HWND second = make(WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, parent, 2);
    HWND inner = make(WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, first, 3);
    HWND owned = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, parent);
    // Focus and capture are given to windows below the parent, so the checks further down show
    // that destruction releases both.
    SetFocus(inner);
    SetCapture(second);
    seen.clear();
    reaction = [](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY || m == WM_NCDESTROY) {
            // The handle must stay valid while the window handles either message, so that its
            // procedure can still ask about itself.
            EXPECT_TRUE(IsWindow(w));
        }
        return std::nullopt;
    };
    EXPECT_TRUE(DestroyWindow(parent));

    // The owned popup goes completely before its owner starts. In the owner's tree WM_DESTROY
    // reaches a parent before its children, and WM_NCDESTROY reaches the children first, so inner
    // gets it before first. The parameters are zeroed to compare only window and message.
    std::vector<Seen> order;
    for (const Seen& s : seen)
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) order.push_back({s.window, s.message, 0, 0});
    // Children run topmost first: the later created sits above.
    std::vector<Seen> expected{{owned, WM_DESTROY, 0, 0},  {owned, WM_NCDESTROY, 0, 0},
                               {parent, WM_DESTROY, 0, 0}, {second, WM_DESTROY, 0, 0},
                               {first, WM_DESTROY, 0, 0},  {inner, WM_DESTROY, 0, 0},
                               {second, WM_NCDESTROY, 0, 0}, {inner, WM_NCDESTROY, 0, 0},
                               {first, WM_NCDESTROY, 0, 0},  {parent, WM_NCDESTROY, 0, 0}};
    EXPECT_EQ(order, expected);
    for (HWND w : {parent, first, second, inner, owned}) EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(GetFocus(), 0);
    // SetCapture answers the previous holder, so 0 shows that second no longer has the capture.
    EXPECT_EQ(SetCapture(0), 0);
    EXPECT_EQ(GetActiveWindow(), 0);
    // The handle is dead by now: destroying it again fails, and a message sent to it answers 0.
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(SendMessage(parent, WM_USER, 0, 0), 0);

    HWND fresh = make(WS_POPUP, 0, 0, 10, 10);
    for (HWND w : {parent, first, second, inner, owned}) EXPECT_NE(fresh, w);  // no immediate reuse
}

// The original's order lets a parent's WM_DESTROY destroy a child outright, as a
// device driver closing its video window does.
TEST_F(Windows, ChildDestroyedDuringItsParentsDestroyGoesAtOnce) {
    HWND parent = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND video = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
    reaction = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (w == parent && m == WM_DESTROY) {
            // The child must be gone completely when this call returns, although its parent is
            // still in the middle of its own WM_DESTROY.
            EXPECT_TRUE(DestroyWindow(video));
            EXPECT_FALSE(IsWindow(video));
        }
        if (m == WM_DESTROY) {
            // The repeated call answers TRUE but sends no new WM_DESTROY. If it did, this reaction
            // would call itself without end.
            EXPECT_TRUE(DestroyWindow(w));  // again while dying: ignored
        }
        return std::nullopt;
    };
    seen.clear();
    DestroyWindow(parent);
    std::vector<UINT> expected{WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(messagesOf(video), expected);
    // One message for each of the two windows: the parent's destruction must not visit the child a
    // second time.
    EXPECT_EQ(seenOf(WM_DESTROY).size(), 2u);
    EXPECT_EQ(seenOf(WM_NCDESTROY).size(), 2u);
}

TEST_F(Windows, TextGoesThroughTheTextMessages) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10, 0, 0, "first");
    char text[16];
    std::memset(text, 0x55, sizeof text);
    EXPECT_EQ(GetWindowText(w, text, sizeof text), 5);
    EXPECT_STREQ(text, "first");
    SetWindowText(w, "a longer text");
    EXPECT_EQ(SendMessage(w, WM_GETTEXTLENGTH, 0, 0), 13);
    std::memset(text, 0x55, sizeof text);
    // A size of 7 gives 6 characters and the terminator at index 6, which leaves index 7 as it was
    // filled.
    EXPECT_EQ(GetWindowText(w, text, 7), 6);
    EXPECT_STREQ(text, "a long");
    EXPECT_EQ(text[7], 0x55);  // nothing past the size given
    ASSERT_FALSE(seenOf(WM_SETTEXT).empty());

    // A procedure that answers WM_GETTEXT itself decides the text.
    reaction = [](HWND, UINT m, WPARAM size, LPARAM far) -> std::optional<LRESULT> {
        if (m != WM_GETTEXT) return std::nullopt;
        // lParam holds a far pointer as a number, which must be turned into a usable address
        // before writing. wParam is the buffer's size, and the answer is the number of characters
        // copied.
        auto buffer = static_cast<char*>(FarPtr<char>::fromValue(DWORD(far)).get());
        lstrcpyn(buffer, "own", size);
        return 3;
    };
    EXPECT_EQ(GetWindowText(w, text, sizeof text), 3);
    EXPECT_STREQ(text, "own");
    // Without this the reaction would answer "own" for the item as well.
    reaction = nullptr;
    HWND item = make(WS_CHILD, 0, 0, 1, 1, w, 105);
    SetDlgItemText(w, 105, "item");
    EXPECT_EQ(GetWindowText(item, text, sizeof text), 4);
    EXPECT_STREQ(text, "item");
    // A handle of no window answers 0 and empties the buffer, so the text read before can't be
    // taken for the result.
    EXPECT_EQ(GetWindowText(0x1234, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(Windows, EnableWindowAnswersThePreviousStateAndTellsOnlyChanges) {
    HWND w = make(WS_POPUP | WS_DISABLED, 0, 0, 10, 10);
    EXPECT_FALSE(IsWindowEnabled(w));
    // The answer tells whether the window was disabled before the call, not whether the call
    // worked.
    EXPECT_TRUE(EnableWindow(w, TRUE));  // was disabled
    EXPECT_FALSE(EnableWindow(w, TRUE));
    EXPECT_TRUE(IsWindowEnabled(w));
    SetFocus(w);
    EXPECT_FALSE(EnableWindow(w, FALSE));
    EXPECT_EQ(GetFocus(), 0);  // a disabled window cannot keep the focus
    auto enables = seenOf(WM_ENABLE);
    // Four states were asked about but only two changed: enabling at the start and disabling at
    // the end. The repeated enable sends nothing.
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wParam, 1);
    EXPECT_EQ(enables[1].wParam, 0);
}

TEST_F(Windows, HandlesOfNoWindowAreRefused) {
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    // The cursor is a handle of a real object of another kind, so a check that only asked whether
    // a handle is in use would wrongly accept it.
    for (HWND bogus : {HWND(0), HWND(0x1234), HWND(arrow), HWND(0xFFFE)}) {
        SCOPED_TRACE(bogus);
        EXPECT_FALSE(IsWindow(bogus));
        EXPECT_FALSE(IsWindowVisible(bogus));
        EXPECT_EQ(GetParent(bogus), 0);
        // Window 0 is replaced here, because PostMessage accepts it and posts to the thread's own
        // queue.
        EXPECT_FALSE(PostMessage(bogus == 0 ? 0x1234 : bogus, WM_USER, 0, 0));
        RECT r{0x5555, 0x5555, 0x5555, 0x5555};
        GetWindowRect(bogus, &r);
        // A refused call leaves the caller's rectangle untouched.
        EXPECT_EQ(r.left, 0x5555);
    }
}

}  // namespace
