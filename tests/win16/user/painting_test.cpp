/*
 * Checks painting by reading pixels back from the emulated screen: which window owns a pixel, when
 * it is repainted, and how device contexts are clipped. A test makes windows, may give them a fill
 * colour with paintWith, and calls pump, which delivers the paint messages that are due. Pixels
 * read before pump show what is drawn at once, those read after it what needed a message. Windows
 * without a colour of their own show the red class brush, and the desktop around them has its own
 * colour.
 */
#include "window_fixture.h"

namespace {

constexpr COLORREF kDesktop = RGB(0, 128, 128);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

class Painting : public WindowFixture {
protected:
    void SetUp() override {
        // The brush must exist and be stored in background before the base class sets up, as
        // windows are erased with it from then on.
        redBrush = CreateSolidBrush(kRed);
        background = redBrush;
        WindowFixture::SetUp();
    }
    void TearDown() override {
        // The base class cleans up first, so the brush outlives its use there.
        WindowFixture::TearDown();
        DeleteObject(redBrush);
    }
    HBRUSH redBrush = 0;
};

TEST_F(Painting, AWindowPaintsItsClientAreaOnTheScreen) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 10, 10, 50, 40);
    paintWith(w, kBlue);
    pump();
    EXPECT_EQ(pixel(10, 10), kBlue);
    // The window covers x 10 to 59 and y 10 to 49, so (59, 49) is its last pixel and x 60 is
    // already desktop.
    EXPECT_EQ(pixel(59, 49), kBlue);
    EXPECT_EQ(pixel(60, 49), kDesktop);
    EXPECT_EQ(pixel(9, 10), kDesktop);
    EXPECT_EQ(seenOf(WM_PAINT).size(), 1u);
    EXPECT_EQ(pump(), 0);  // painted once, nothing left

    MoveWindow(w, 30, 10, 50, 40, TRUE);
    // Read before pump: the strip from x 10 to 29 is uncovered by the move and shows the desktop
    // already, while the window's own repaint waits for its message.
    EXPECT_EQ(pixel(10, 10), kDesktop);  // the desktop repaints what it gets back at once
    pump();
    EXPECT_EQ(pixel(30, 10), kBlue);
    EXPECT_EQ(pixel(79, 49), kBlue);

    // The default handling of WM_CLOSE destroys the window, and its area goes back to the desktop
    // without a pump.
    SendMessage(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(pixel(30, 10), kDesktop);
}

TEST_F(Painting, AnUnwatchedScreenGetsPaintMessagesButNoPixelsUntilItIsWatchedAgain) {
    win16::gdi::setScreenWatched(false);
    win16::gdi::setScreenSize(1024, 768);  // black
    HWND w = make(WS_POPUP | WS_VISIBLE, 10, 10, 50, 40);
    paintWith(w, kBlue);
    pump();
    // The window is told to paint as usual, so a program behaves the same, but its drawing leaves
    // the screen black.
    EXPECT_EQ(seenOf(WM_PAINT).size(), 1u);
    EXPECT_EQ(pixel(10, 10), 0u);
    EXPECT_EQ(pixel(5, 5), 0u);
    std::string why;
    // Saving is refused with a reason, since the picture would not show what the windows drew.
    EXPECT_FALSE(win16::gdi::saveScreenPng(::testing::TempDir() + "unwatched.png", &why));
    EXPECT_NE(why.find("not drawn"), std::string::npos) << why;

    // Watching again makes everything due for repainting, so the window gets a second WM_PAINT and
    // the desktop is filled as well.
    win16::gdi::setScreenWatched(true);
    pump();
    EXPECT_EQ(pixel(10, 10), kBlue);
    EXPECT_EQ(pixel(5, 5), kDesktop);
    EXPECT_EQ(seenOf(WM_PAINT).size(), 2u);
    DestroyWindow(w);
}

TEST_F(Painting, UpdateWindowPaintsAtOnceParentsFirst) {
    HWND parent = make(WS_POPUP | WS_VISIBLE, 700, 500, 40, 40);
    HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, parent, 1);
    paintWith(child, kBlue);
    seen.clear();
    // Paints directly, without pump; the check at the end of this part shows that no paint message
    // is left over.
    UpdateWindow(parent);
    std::vector<HWND> painted;
    for (const Seen& s : seenOf(WM_PAINT)) painted.push_back(s.window);
    EXPECT_EQ(painted, (std::vector<HWND>{parent, child}));
    EXPECT_EQ(pixel(705, 505), kRed);
    EXPECT_EQ(pixel(715, 515), kBlue);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));

    RECT left{0, 0, 20, 40};
    InvalidateRect(parent, nullptr, TRUE);
    // Validating the left 20 columns takes them out of the 40 wide update region, so BeginPaint
    // reports columns 20 to 40.
    ValidateRect(parent, &left);
    PAINTSTRUCT ps;
    BeginPaint(parent, &ps);
    EXPECT_EQ(ps.rcPaint.left, 20);
    EXPECT_EQ(ps.rcPaint.right, 40);
    EndPaint(parent, &ps);
}

TEST_F(Painting, DefaultPaintingErasesWithTheClassBrush) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 20, 20);
    pump();
    EXPECT_EQ(pixel(105, 105), kRed);
    ASSERT_EQ(seenOf(WM_ERASEBKGND).size(), 1u);
    EXPECT_EQ(seenOf(WM_ERASEBKGND)[0].window, w);
}

TEST_F(Painting, ASiblingAboveClipsTheOneBelowUntilItMoves) {
    HWND parent = make(WS_POPUP | WS_VISIBLE, 200, 200, 100, 100);
    HWND below = make(WS_CHILD | WS_VISIBLE, 0, 0, 60, 60, parent, 1);
    HWND above = make(WS_CHILD | WS_VISIBLE, 30, 30, 60, 60, parent, 2);
    paintWith(parent, kGreen);
    paintWith(below, kBlue);
    paintWith(above, kRed);
    pump();
    // The lower child covers 200 to 259 on both axes and the upper one 230 to 289. So 210 belongs
    // to the lower alone, 240 to both and 280 to the upper alone.
    EXPECT_EQ(pixel(210, 210), kBlue);
    EXPECT_EQ(pixel(240, 240), kRed);  // the overlap shows the window above
    EXPECT_EQ(pixel(295, 205), kGreen);

    SetWindowPos(above, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW);
    pump();
    EXPECT_EQ(pixel(240, 240), kBlue);  // uncovered and repainted
    EXPECT_EQ(pixel(280, 280), kGreen);

    SetWindowPos(above, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    // Showing the other child put it on top, so this one has to be raised to win the overlap.
    SetWindowPos(below, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);  // to the top
    pump();
    EXPECT_EQ(pixel(240, 240), kBlue);
    EXPECT_EQ(pixel(280, 280), kRed);

    // Moves the child to (300, 300) on the screen, just outside its parent, with no repaint of the
    // place it left.
    SetWindowPos(below, 0, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    pump();
    EXPECT_EQ(pixel(210, 210), kBlue);  // no redraw asked for: the old picture stays
}

TEST_F(Painting, HiddenWindowsDoNotPaint) {
    HWND parent = make(WS_POPUP | WS_VISIBLE, 300, 100, 50, 50);
    HWND hidden = make(WS_CHILD, 0, 0, 20, 20, parent, 1);
    paintWith(parent, kGreen);
    paintWith(hidden, kBlue);
    InvalidateRect(hidden, nullptr, TRUE);
    pump();
    // Makes sure that the loop below has messages to look at; over an empty list it would pass
    // without checking anything.
    EXPECT_TRUE(messagesOf(hidden).size() > 0);
    for (UINT m : messagesOf(hidden)) EXPECT_NE(m, UINT(WM_PAINT));
    EXPECT_EQ(pixel(305, 105), kGreen);

    ShowWindow(hidden, SW_SHOW);
    pump();
    EXPECT_EQ(pixel(305, 105), kBlue);
}

TEST_F(Painting, BeginPaintClipsToTheUpdateRegion) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 400, 400, 40, 40);
    // Handles the first, full paint, so that the region invalidated next is the whole update
    // region.
    pump();
    RECT part{10, 10, 20, 15};
    InvalidateRect(w, &part, FALSE);
    PAINTSTRUCT ps;
    // Junk in the structure makes the zero fields below prove that BeginPaint wrote them.
    std::memset(&ps, 0x55, sizeof ps);
    HDC dc = BeginPaint(w, &ps);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(ps.hdc, dc);
    // The rectangle was invalidated without asking for an erase, so the background is not redrawn.
    EXPECT_FALSE(ps.fErase);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.bottom, 15);
    EXPECT_EQ(ps.fRestore, 0);
    RECT all{0, 0, 40, 40};
    HBRUSH blue = CreateSolidBrush(kBlue);
    // Fills the whole client area, but the context lets through only x 10 to 19 and y 10 to 14.
    // Client point (12, 12) turns blue and (5, 5) stays red.
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    EndPaint(w, &ps);
    EXPECT_EQ(pixel(412, 412), kBlue);
    EXPECT_EQ(pixel(405, 405), kRed);  // outside the update region
    EXPECT_TRUE(seenOf(WM_ERASEBKGND).size() == 1u);  // only the first, erased paint
    MSG msg;
    // BeginPaint validated the region, so no further paint is due.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
}

TEST_F(Painting, AClientDcLeavesChildrenAloneWithClipChildren) {
    HWND parent = make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 500, 100, 40, 40);
    HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 1);
    paintWith(child, kBlue);
    pump();
    HDC dc = GetDC(parent);
    RECT all{0, 0, 40, 40};
    HBRUSH green = CreateSolidBrush(kGreen);
    FillRect(dc, &all, green);
    DeleteObject(green);
    // GetPixel answers 0xFFFFFFFF for a point outside the clip region, which tells it from a real
    // colour.
    EXPECT_EQ(GetPixel(dc, 5, 5), 0xFFFFFFFFu);  // the child's part is clipped away
    EXPECT_EQ(ReleaseDC(parent, dc), 1);
    // A context can be released once; the second try reports 0.
    EXPECT_EQ(ReleaseDC(parent, dc), 0);
    EXPECT_EQ(pixel(505, 105), kBlue);
    EXPECT_EQ(pixel(520, 120), kGreen);
}

TEST_F(Painting, AParentPaintsUnderItsChildrenAndTheyRepaintOnTop) {
    HWND parent = make(WS_POPUP | WS_VISIBLE, 500, 100, 40, 40);
    HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 1);
    paintWith(parent, kGreen);
    paintWith(child, kBlue);
    pump();
    EXPECT_EQ(pixel(505, 105), kBlue);
    EXPECT_EQ(pixel(520, 120), kGreen);

    HDC dc = GetDC(parent);
    EXPECT_NE(GetPixel(dc, 5, 5), 0xFFFFFFFFu) << "without WS_CLIPCHILDREN the parent reaches under its child";
    ReleaseDC(parent, dc);

    // The parent's green goes over the child's area first, so the child must be repainted
    // afterwards for its blue to show.
    InvalidateRect(parent, nullptr, TRUE);
    pump();
    EXPECT_EQ(pixel(505, 105), kBlue) << "the child repaints after its parent";
    EXPECT_EQ(pixel(520, 120), kGreen);
}

TEST_F(Painting, ADialogFrameIsDrawnAroundTheClientArea) {
    HWND w = make(WS_POPUP | WS_VISIBLE | DS_MODALFRAME, 600, 300, 40, 30);
    pump();
    ASSERT_EQ(seenOf(WM_NCPAINT).size(), 1u);
    // From the outside in, the left edge is one black pixel, one white and then grey. On the right
    // edge the pixel next to the black one is grey, not white.
    EXPECT_EQ(pixel(600, 300), RGB(0, 0, 0));
    EXPECT_EQ(pixel(639, 329), RGB(0, 0, 0));
    EXPECT_EQ(pixel(601, 310), RGB(255, 255, 255));
    EXPECT_EQ(pixel(602, 310), RGB(192, 192, 192));
    EXPECT_EQ(pixel(638, 310), RGB(192, 192, 192));
    EXPECT_EQ(pixel(604, 304), kRed);  // the client area starts inside the 4 pixels

    // Nothing moves or changes size; SWP_FRAMECHANGED alone makes the frame be drawn a second
    // time.
    SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    pump();
    EXPECT_EQ(seenOf(WM_NCPAINT).size(), 2u);
}

}  // namespace
