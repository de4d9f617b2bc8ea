/*
 * Checks the geometry of windows: frame arithmetic, system metrics, client and screen coordinates,
 * moving, sizing, showing and default placement. Windows come from the fixture's make, whose
 * recording procedure logs messages into seen, so a test can compare both the final rectangle and
 * the messages that went with it. Creation sends size, move and show messages of its own, so a
 * test that counts messages clears seen once its windows exist. Rectangles are compared as text,
 * which makes a failure print all four edges.
 */
#include "window_fixture.h"

namespace {

using Placement = WindowFixture;

std::string text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The outer rectangle grows outward from the client one: a dialog frame takes 4 pixels on each
// side, a thin border 1, and a caption 20 more at the top only. For the framed dialog with a
// caption the top is 100 - 4 - 20 = 76, while the other edges move by 4.
TEST(Metrics, AdjustWindowRectAddsTheFrameOfTheStyle) {
    struct Case {
        const char* name;
        DWORD style;
        RECT expected;  // from a client rectangle of (100, 100, 200, 150)
    } cases[] = {
        {"WS_DLGFRAME", WS_DLGFRAME, {96, 96, 204, 154}},
        {"DS_MODALFRAME popup", WS_POPUP | DS_MODALFRAME, {96, 96, 204, 154}},
        {"WS_BORDER", WS_BORDER, {99, 99, 201, 151}},
        {"WS_CAPTION (thin border)", WS_POPUP | WS_CAPTION, {99, 79, 201, 151}},
        {"DS_MODALFRAME with caption", WS_POPUP | DS_MODALFRAME | WS_CAPTION, {96, 76, 204, 154}},
        {"a child's class bit 0x80 is no frame", WS_CHILD | 0x80, {100, 100, 200, 150}},
        {"none", WS_POPUP, {100, 100, 200, 150}},
    };
    for (const Case& c : cases) {
        RECT r{100, 100, 200, 150};
        AdjustWindowRect(&r, c.style, TRUE);
        EXPECT_EQ(text(r), text(c.expected)) << c.name;
    }
}

TEST(Metrics, SystemMetricsFollowTheScreenAndFrames) {
    struct Case {
        int16_t index;
        int16_t value;
    } cases[] = {{SM_CXSCREEN, win16::gdi::screenWidth()}, {SM_CYSCREEN, win16::gdi::screenHeight()},
                 {SM_CXDLGFRAME, 4}, {SM_CYDLGFRAME, 4}, {SM_CXBORDER, 1}, {SM_CYBORDER, 1},
                 {SM_CYCAPTION, 20}, {999, 0}};
    // The frame, border and caption sizes must agree with the widths used in the style table
    // above. An index that names no metric, here 999, answers 0.
    for (const Case& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
}

TEST_F(Placement, ChildOfAFramedPopupLiesInsideTheFrame) {
    HWND popup = make(WS_POPUP | DS_MODALFRAME, 100, 50, 200, 150);
    HWND child = make(WS_CHILD, 10, 20, 30, 40, popup, 1);
    // Filled with an unlikely value, so a field the call fails to write shows up in the
    // comparison.
    RECT r{0x5555, 0x5555, 0x5555, 0x5555};
    GetWindowRect(popup, &r);
    EXPECT_EQ(text(r), "(100,50,300,200)");
    GetClientRect(popup, &r);
    // The 4 pixel frame on both sides leaves 200 - 8 = 192 by 150 - 8 = 142, and a client
    // rectangle starts at (0,0).
    EXPECT_EQ(text(r), "(0,0,192,142)");
    GetWindowRect(child, &r);
    // A child is placed relative to its parent's client area, not its outer corner: 100 + 4 + 10 =
    // 114 and 50 + 4 + 20 = 74.
    EXPECT_EQ(text(r), "(114,74,144,114)");
    GetClientRect(child, &r);
    EXPECT_EQ(text(r), "(0,0,30,40)");

    // The child's client origin is (114,74), so (5,6) becomes (119,80) on the screen. Taking off
    // the popup's client origin (104,54) gives (15,26).
    POINT p{5, 6};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 119);
    EXPECT_EQ(p.y, 80);
    ScreenToClient(popup, &p);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 26);
}

TEST_F(Placement, SetWindowPosKeepsWhatTheFlagsProtect) {
    struct Case {
        const char* name;
        UINT flags;
        RECT expected;
        bool moves, sizes;
    } cases[] = {
        {"move and size", SWP_NOZORDER, {40, 50, 100, 130}, true, true},
        {"SWP_NOMOVE", SWP_NOZORDER | SWP_NOMOVE, {10, 20, 70, 100}, false, true},
        {"SWP_NOSIZE", SWP_NOZORDER | SWP_NOSIZE, {40, 50, 70, 70}, true, false},
        {"both", SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE, {10, 20, 40, 40}, false, false},
    };
    // The parent sits at the screen origin without a frame, so the child's own coordinates equal
    // the screen coordinates GetWindowRect answers.
    HWND parent = make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = make(WS_CHILD | WS_VISIBLE, 10, 20, 30, 20, parent, 1);
        seen.clear();
        // The same position and size are passed for each case, and the flags decide which pair
        // counts. With SWP_NOMOVE the corner stays at (10,20) and the far edges become 10 + 60 =
        // 70 and 20 + 80 = 100.
        EXPECT_TRUE(SetWindowPos(w, 0, 40, 50, 60, 80, c.flags));
        RECT r;
        GetWindowRect(w, &r);
        EXPECT_EQ(text(r), text(c.expected));
        EXPECT_EQ(seenOf(WM_MOVE).size(), c.moves ? 1u : 0u);
        EXPECT_EQ(seenOf(WM_SIZE).size(), c.sizes ? 1u : 0u);
        if (c.sizes) {
            EXPECT_EQ(seenOf(WM_SIZE)[0].lParam, MAKELONG(60, 80));
        }
        DestroyWindow(w);
    }
    HWND w = make(WS_CHILD, 0, 0, 10, 10, parent, 1);
    MoveWindow(w, 5, 6, 7, 8, TRUE);
    RECT r;
    GetClientRect(w, &r);
    EXPECT_EQ(text(r), "(0,0,7,8)");
}

TEST_F(Placement, ShowAndHideAnswerThePreviousVisibility) {
    HWND parent = make(WS_POPUP, 0, 0, 100, 100);
    HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 1);
    EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
    seen.clear();
    EXPECT_FALSE(ShowWindow(parent, SW_SHOWNORMAL));
    EXPECT_TRUE(ShowWindow(parent, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    // The second show finds the window already visible and sends nothing, and the child gets no
    // message for its parent's change.
    EXPECT_EQ(seenOf(WM_SHOWWINDOW).size(), 1u);
    EXPECT_EQ(GetActiveWindow(), parent);
    EXPECT_TRUE(ShowWindow(parent, SW_HIDE));
    EXPECT_FALSE(ShowWindow(parent, SW_HIDE));
    EXPECT_EQ(seenOf(WM_SHOWWINDOW).size(), 2u);
    EXPECT_EQ(GetActiveWindow(), 0);

    // The zero position and size are ignored because of the flags. Showing this way also activates
    // the window, as ShowWindow does.
    SetWindowPos(parent, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    EXPECT_TRUE(IsWindowVisible(parent));
    EXPECT_EQ(GetActiveWindow(), parent);
    SetWindowPos(parent, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
    EXPECT_FALSE(IsWindowVisible(parent));
    EXPECT_EQ(seenOf(WM_SHOWWINDOW).size(), 2u);  // SetWindowPos shows without telling
}

TEST_F(Placement, DefaultPlacementOfATopLevelWindow) {
    HWND w = make(WS_OVERLAPPED, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
    HWND child = make(WS_CHILD, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, w, 1);
    RECT r;
    GetWindowRect(w, &r);
    int16_t sw = win16::gdi::screenWidth(), sh = win16::gdi::screenHeight();
    // An eighth of the screen is left free at the left and top, and the window takes three
    // quarters: a 640 by 480 screen would give (80,60,560,420). Each quotient is rounded down on
    // its own before adding.
    EXPECT_EQ(text(r), text(RECT{int16_t(sw / 8), int16_t(sh / 8), int16_t(sw / 8 + sw * 3 / 4),
                                 int16_t(sh / 8 + sh * 3 / 4)}));
    GetClientRect(child, &r);
    // The default size is for top-level windows; a child asking for it ends up with no area.
    EXPECT_TRUE(IsRectEmpty(&r));
}

}  // namespace
