#include "ui/capture_layout.h"

#include <functional>

#include "ui_test_support.h"

namespace {

LRESULT plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// Where the layout put things: the dialog in screen coordinates, the rest in
// its client coordinates.
struct Placed {
    RECT dialog;
    RECT video;
    RECT panel;
    POINT logo, wordmark, version, credit, cancel, ok;
};

// The worked example's template: panel 60,40 222 x 36; OK 354,248 69 x 23.
struct Template {
    // For the panel's contents only the offset from the panel counts: the logo at 64,45 is 4,5
    // inside the panel at 60,40, so a panel placed at 4,497 puts it at 8,502. Of ok only the size
    // enters the expected numbers.
    RECT panel{60, 40, 282, 76};
    RECT logo{64, 45, 82, 63};
    RECT wordmark{195, 45, 252, 63};
    RECT version{93, 46, 160, 60};
    RECT credit{93, 59, 160, 73};
    RECT ok{354, 248, 423, 271};
};

// A popup with a dialog frame and seven plain children standing in for the
// capture dialog; the template rectangles are handed over as given.
class CaptureLayoutTest : public ModuleTest {
protected:
    static void SetUpTestSuite() {
        WNDCLASS c{};
        c.lpfnWndProc = MakeProcInstance(plainWindowProc, 0);
        c.lpszClassName = "LayoutTestWindow";
        RegisterClass(&c);
    }
    void TearDown() override {
        // The screen size is not held in the fixture, so it is put back here rather than left at
        // the last case's size.
        win16::automation::setScreenSize(1024, 768);
        ModuleTest::TearDown();
    }

    Placed layOut(int16_t screenWidth, int16_t screenHeight, const LONG (&video)[4], const Template& t = {}) {
        // Set first, because the layout centres on the screen and chooses full or half size by it.
        // The starting size of 450 x 350 matches no expected result, so a dialog left unresized is
        // noticed.
        win16::automation::setScreenSize(screenWidth, screenHeight);
        HWND dialog = CreateWindow("LayoutTestWindow", "", WS_POPUP | WS_DLGFRAME, 50, 50, 450, 350, 0, 0, 0, nullptr);
        EXPECT_NE(dialog, 0);
        CaptureLayout layout;
        std::memset(&layout, 0x55, sizeof(layout));
        layout.dialog = dialog;
        HWND* controls[] = {&layout.panel, &layout.logo, &layout.wordmark, &layout.versionText,
                            &layout.creditText, &layout.cancelButton, &layout.okButton};
        // Entry i belongs to the handle at controls[i]. The windows start at 30 x 20 to 36 x 26,
        // while the expected button places are reckoned from the template's 69 x 23.
        const int16_t ids[] = {4455, 8806, 8808, 105, 106, 2, 1};
        for (int i = 0; i < 7; ++i)
            *controls[i] = CreateWindow("LayoutTestWindow", "", WS_CHILD | WS_VISIBLE, 1, 1, 30 + i, 20 + i, dialog,
                                        WORD(ids[i]), 0, nullptr);
        layout.panelRect = t.panel;
        layout.logoRect = t.logo;
        layout.wordmarkRect = t.wordmark;
        layout.versionRect = t.version;
        layout.creditRect = t.credit;
        layout.okRect = t.ok;
        for (int i = 0; i < 4; ++i) layout.videoValues[i] = video[i];

        Placed placed;
        // Preset so that a rectangle the layout does not write fails the comparison.
        std::memset(&placed.video, 0x55, sizeof(placed.video));
        LayoutCaptureDialog(&layout, &placed.video);

        GetWindowRect(dialog, &placed.dialog);
        placed.panel = clientRect(dialog, layout.panel);
        placed.logo = clientOrigin(dialog, layout.logo);
        placed.wordmark = clientOrigin(dialog, layout.wordmark);
        placed.version = clientOrigin(dialog, layout.versionText);
        placed.credit = clientOrigin(dialog, layout.creditText);
        placed.cancel = clientOrigin(dialog, layout.cancelButton);
        placed.ok = clientOrigin(dialog, layout.okButton);
        RECT client;
        GetClientRect(dialog, &client);
        clientSize = POINT{client.right, client.bottom};
        DestroyWindow(dialog);
        return placed;
    }
    static RECT clientRect(HWND dialog, HWND control) {
        // Both calls answer in screen coordinates, so taking away the client origin leaves client
        // coordinates. With the dialog at 72,25 and a 4-pixel frame the origin is 76,29, and a
        // panel at 80,526 on the screen becomes 4,497.
        RECT r;
        GetWindowRect(control, &r);
        POINT origin{0, 0};
        ClientToScreen(dialog, &origin);
        OffsetRect(&r, int16_t(-origin.x), int16_t(-origin.y));
        return r;
    }
    static POINT clientOrigin(HWND dialog, HWND control) {
        RECT r = clientRect(dialog, control);
        return POINT{r.left, r.top};
    }

    POINT clientSize{};
};

RECT box(int16_t x, int16_t y, int16_t w, int16_t h) { return RECT{x, y, int16_t(x + w), int16_t(y + h)}; }

testing::AssertionResult samePoint(POINT actual, int16_t x, int16_t y) {
    if (actual.x == x && actual.y == y) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at " << actual.x << "," << actual.y << ", expected " << x << "," << y;
}

TEST_F(CaptureLayoutTest, WorkedExampleAtFullAndHalfSize) {
    struct Case {
        int16_t screenWidth, screenHeight;
        POINT client;
        RECT dialog, video, panel;
        POINT logo, wordmark, version, credit, cancel, ok;
    };
    // At full size the client area is the video plus 8 by 62, and the frame adds 8 each way: 640 x
    // 480 gives 648 x 542 and a window of 656 x 550. The buttons stand beside the panel and share
    // 648 - 222 - 2 * 69 = 288 spare pixels: Cancel is at 96 + 222 + 4 = 322, OK at 192 + 69 + 222
    // + 4 = 487.
    const Case cases[] = {
        {800, 600, {648, 542}, box(72, 25, 656, 550), box(4, 4, 640, 480), box(4, 497, 222, 36),
         {8, 502}, {139, 502}, {37, 503}, {37, 516}, {322, 504}, {487, 504}},
        {640, 480, {328, 356}, box(152, 58, 336, 364), box(4, 4, 320, 240), box(4, 257, 320, 36),
         {8, 262}, {237, 262}, {37, 263}, {37, 276}, {67, 318}, {199, 318}},
    };
    // At half size the buttons stand below the panel, which costs 54 more rows: 320 x 240 gives a
    // client area of 328 x 356. The panel takes the video's width, and the spare room is 328 - 138
    // = 190, so Cancel is at 63 + 4 and OK at 126 + 69 + 4.
    const LONG preset[4] = {0, 0, 640, 480};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screenWidth << " x " << c.screenHeight);
        Placed p = layOut(c.screenWidth, c.screenHeight, preset);
        EXPECT_TRUE(samePoint(clientSize, c.client.x, c.client.y)) << "client area";
        EXPECT_EQ(p.dialog, c.dialog);
        EXPECT_EQ(p.video, c.video);
        EXPECT_EQ(p.panel, c.panel);
        EXPECT_TRUE(samePoint(p.logo, c.logo.x, c.logo.y)) << "logo";
        EXPECT_TRUE(samePoint(p.wordmark, c.wordmark.x, c.wordmark.y)) << "wordmark";
        EXPECT_TRUE(samePoint(p.version, c.version.x, c.version.y)) << "version";
        EXPECT_TRUE(samePoint(p.credit, c.credit.x, c.credit.y)) << "credit";
        EXPECT_TRUE(samePoint(p.cancel, c.cancel.x, c.cancel.y)) << "Cancel";
        EXPECT_TRUE(samePoint(p.ok, c.ok.x, c.ok.y)) << "OK";
    }
}

// Only the full-size window is tried, height first; the half-size one is used
// however it comes out.
TEST_F(CaptureLayoutTest, HalfSizeWheneverTheFullSizeWindowDoesNotFit) {
    struct Case {
        int16_t screenWidth, screenHeight;
        RECT dialog;
    };
    // Centring halves the difference and drops the fraction: 549 - 364 = 185 gives 92, 655 - 336 =
    // 319 gives 159, and 200 - 336 = -136 gives -68.
    const Case cases[] = {
        {656, 550, box(0, 0, 656, 550)},      // exactly fits
        {1024, 549, box(344, 92, 336, 364)},  // wide enough, one pixel too low
        {655, 768, box(159, 202, 336, 364)},  // high enough, one pixel too narrow
        {200, 200, box(-68, -82, 336, 364)},  // still too large: centred, overhanging
    };
    const LONG preset[4] = {0, 0, 640, 480};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screenWidth << " x " << c.screenHeight);
        EXPECT_EQ(layOut(c.screenWidth, c.screenHeight, preset).dialog, c.dialog);
    }
}

TEST_F(CaptureLayoutTest, OddAndUnusualTemplatesAndVideos) {
    Template oddPanel;
    oddPanel.panel.bottom = 75;  // 35 high: half of it counts as 17
    const LONG preset[4] = {0, 0, 640, 480};
    Placed p = layOut(800, 600, preset, oddPanel);
    EXPECT_EQ(p.panel, box(4, 542 - 27 - 17, 222, 35));
    EXPECT_TRUE(samePoint(p.logo, 8, 498 + 5));

    // At half size a panel wider than the video shrinks to it, and the wordmark
    // moves left with the panel's right end.
    const LONG wide[4] = {0, 0, 400, 300};
    p = layOut(300, 300, wide);
    EXPECT_EQ(p.video, box(4, 4, 200, 150));
    EXPECT_EQ(p.panel, box(4, 266 - 27 - 54 - 18, 200, 36));
    EXPECT_TRUE(samePoint(p.wordmark, 135 - 22 + 4, 167 + 5));

    // The video window follows the rectangle's own left and top; the client
    // area only takes its size.
    const LONG offset[4] = {10, 20, 650, 500};
    p = layOut(1024, 768, offset);
    EXPECT_EQ(p.video, box(14, 24, 640, 480));
    EXPECT_TRUE(samePoint(clientSize, 648, 542));
    EXPECT_EQ(p.dialog, box(184, 109, 656, 550));

    // Halving is of the 32-bit values and truncates toward zero.
    const LONG negative[4] = {-3, -5, 1277, 955};
    p = layOut(640, 480, negative);
    EXPECT_EQ(p.video, RECT({-1 + 4, -2 + 4, 638 + 4, 477 + 4}));
}

// A video narrower than the panel and both buttons: the dialog widens to the
// band (margin, panel, Cancel, OK, margin: 368 pixels at full size), the video
// centred above it and the buttons side by side as if no room were to spare.
// At half size the band is the buttons alone. Down to no spare room at all the
// formulas stand as they are.
TEST_F(CaptureLayoutTest, AVideoTooNarrowForTheBandWidensTheDialog) {
    struct Case {
        int16_t screenWidth, screenHeight;
        LONG videoWidth, videoHeight;
        POINT client;
        RECT dialog, video, panel;
        POINT wordmark, cancel, ok;
    };
    const Case cases[] = {
        // 320 x 240: 32 pixels short, widened by 40.
        {1024, 768, 320, 240, {368, 302}, box(324, 229, 376, 310), box(24, 4, 320, 240), box(4, 257, 222, 36),
         {139, 262}, {226, 264}, {295, 264}},
        {1024, 768, 160, 120, {368, 182}, box(324, 289, 376, 190), box(104, 4, 160, 120), box(4, 137, 222, 36),
         {139, 142}, {226, 144}, {295, 144}},
        {1024, 768, 200, 150, {368, 212}, box(324, 274, 376, 220), box(84, 4, 200, 150), box(4, 167, 222, 36),
         {139, 172}, {226, 174}, {295, 174}},
        // An odd widening (359) puts the odd pixel on the right of the video.
        {1024, 768, 1, 1, {368, 63}, box(324, 348, 376, 71), box(183, 4, 1, 1), box(4, 18, 222, 36),
         {139, 23}, {226, 25}, {295, 25}},
        // One pixel short, and none: the formulas as they stand from 0 on.
        {1024, 768, 351, 240, {368, 302}, box(324, 229, 376, 310), box(8, 4, 351, 240), box(4, 257, 222, 36),
         {139, 262}, {226, 264}, {295, 264}},
        {1024, 768, 352, 240, {360, 302}, box(328, 229, 368, 310), box(4, 4, 352, 240), box(4, 257, 222, 36),
         {139, 262}, {226, 264}, {295, 264}},
        // Half size: the panel spans the 100-pixel video, the buttons' row is widened.
        {200, 200, 200, 150, {146, 191}, box(23, 0, 154, 199), box(23, 4, 100, 75), box(4, 92, 100, 36),
         {17, 97}, {4, 153}, {73, 153}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.videoWidth << " x " << c.videoHeight << " on " << c.screenWidth << " x "
                                        << c.screenHeight);
        const LONG video[4] = {0, 0, c.videoWidth, c.videoHeight};
        Placed p = layOut(c.screenWidth, c.screenHeight, video);
        EXPECT_TRUE(samePoint(clientSize, c.client.x, c.client.y)) << "client area";
        EXPECT_EQ(p.dialog, c.dialog);
        EXPECT_EQ(p.video, c.video);
        EXPECT_EQ(p.panel, c.panel);
        EXPECT_TRUE(samePoint(p.logo, 8, int16_t(c.panel.top + 5))) << "logo";
        EXPECT_TRUE(samePoint(p.wordmark, c.wordmark.x, c.wordmark.y)) << "wordmark";
        EXPECT_TRUE(samePoint(p.cancel, c.cancel.x, c.cancel.y)) << "Cancel";
        EXPECT_TRUE(samePoint(p.ok, c.ok.x, c.ok.y)) << "OK";
    }
}

TEST_F(CaptureLayoutTest, TemplateIsReadFromTheDialogAsItWasMade) {
    HWND dialog = CreateWindow("LayoutTestWindow", "", WS_POPUP | WS_DLGFRAME, 50, 60, 450, 350, 0, 0, 0, nullptr);
    const struct {
        int16_t id;
        RECT client;  // where the child stands in the dialog's client area
    } children[] = {{4455, {1, 2, 223, 38}}, {8806, {5, 7, 23, 25}}, {8808, {136, 7, 193, 25}},
                    {105, {34, 8, 101, 22}}, {106, {34, 21, 101, 35}}, {2, {20, 200, 89, 223}},
                    {1, {294, 210, 363, 233}}};
    HWND made[7];
    for (int i = 0; i < 7; ++i) {
        const RECT& r = children[i].client;
        made[i] = CreateWindow("LayoutTestWindow", "", WS_CHILD | WS_VISIBLE, r.left, r.top, int16_t(r.right - r.left),
                               int16_t(r.bottom - r.top), dialog, WORD(children[i].id), 0, nullptr);
    }
    CaptureLayout layout;
    // The pattern shows later that videoValues was not touched by the call.
    std::memset(&layout, 0x55, sizeof(layout));

    ReadCaptureLayout(dialog, &layout);

    EXPECT_EQ(layout.dialog, dialog);
    const HWND handles[] = {layout.panel, layout.logo, layout.wordmark, layout.versionText,
                            layout.creditText, layout.cancelButton, layout.okButton};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(handles[i], made[i]) << children[i].id;
    // Screen coordinates: the dialog's client area starts inside its 4-pixel frame.
    const RECT* rects[] = {&layout.panelRect, &layout.logoRect, &layout.wordmarkRect, &layout.versionRect,
                           &layout.creditRect, nullptr, &layout.okRect};
    for (int i = 0; i < 7; ++i) {
        // Cancel has no rectangle in the layout; its handle was checked above.
        if (!rects[i]) continue;
        RECT expected = children[i].client;
        OffsetRect(&expected, 54, 64);
        EXPECT_EQ(*rects[i], expected) << children[i].id;
    }
    for (LONG v : layout.videoValues) EXPECT_EQ(DWORD(v), 0x55555555u) << "left for the caller";
    DestroyWindow(dialog);
}

}  // namespace
