/*
 * Runs the About box's dialog procedure in three ways: as a real modal box, by direct calls with a
 * made-up window handle, and through ENTRYPOINT1 as the host would. The modal tests pass a
 * callback that acts while the box is open and has to end it, then look at the result and at what
 * is left afterwards. The brush in moduleData.lightBrush links them: it exists while the box is
 * open and must be deleted and zeroed on destruction.
 */
#include "ui/about_box.h"

#include "host/entry_point.h"
#include "host/result_codes.h"
#include "ui_test_support.h"

namespace {

const COLORREF panelGrey = RGB(192, 192, 192);
// The order matters: fonts are collected in this order, so fonts[i] belongs to styledIds[i] in the
// failure message.
const int16_t styledIds[] = {106, 105, 100, 101};

class AboutBoxTest : public ResourceTest {
protected:
    // Returns the value the box was ended with. The procedure instance must stay valid for the
    // whole modal run, so it is freed only afterwards.
    int runAbout(const std::function<void(HWND)>& whileOpen) {
        FARPROC procedure = MakeProcInstance(ABOUT, moduleData.moduleInstance);
        int result = runModal("AboutBox", procedure, whileOpen);
        FreeProcInstance(procedure);
        return result;
    }
};

// A point of the box's background that no control covers: the header band
// spans the top and the credits reach the bottom, but both leave the corner.
POINT backgroundPoint(HWND box) {
    RECT client;
    GetClientRect(box, &client);
    // The client rectangle's bottom is exclusive: with a client area 200 high, the point lies at x
    // 2, y 197, two rows above the last one. It is returned in screen coordinates.
    POINT corner{int16_t(client.left + 2), int16_t(client.bottom - 3)};
    ClientToScreen(box, &corner);
    return corner;
}

TEST_F(AboutBoxTest, AnyCommandOrMouseButtonEndsTheBoxWithOne) {
    struct Case {
        const char* name;
        std::function<void(HWND)> close;
    };
    auto clickBackground = [](UINT button) {
        // The button is captured by value because the inner function is stored in cases and runs
        // after clickBackground has returned.
        return [button](HWND box) {
            POINT p = backgroundPoint(box);
            win16::automation::clickAt(p.x, p.y, button);
        };
    };
    const Case cases[] = {
        {"left button", clickBackground(WM_LBUTTONDOWN)},
        {"right button", clickBackground(WM_RBUTTONDOWN)},
        {"middle button", clickBackground(WM_MBUTTONDOWN)},
        {"Enter", [](HWND) { win16::automation::pressKey(VK_RETURN); }},
        {"Escape", [](HWND) { win16::automation::pressKey(VK_ESCAPE); }},
        {"click on the logo", [](HWND box) { win16::automation::clickControl(box, 8806); }},
        {"command 4455", [](HWND box) { PostMessage(box, WM_COMMAND, 4455, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runAbout(c.close), 1);
    }
}

TEST_F(AboutBoxTest, OpensCentredOnGreyWithItsFontsAndReleasesThemAtTheEnd) {
    const struct {
        int16_t width, height;
    } screens[] = {{1024, 768}, {800, 600}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.width << " x " << screen.height);
        win16::automation::setScreenSize(screen.width, screen.height);
        std::vector<HFONT> fonts;
        HBRUSH brush = 0;
        int result = runAbout([&](HWND box) {
            RECT window;
            GetWindowRect(box, &window);
            // Half the space left over, so a box 300 wide on the 800 screen would start at 250.
            EXPECT_EQ(window.left, (screen.width - (window.right - window.left)) / 2);
            EXPECT_EQ(window.top, (screen.height - (window.bottom - window.top)) / 2);

            HFONT handle;
            EXPECT_EQ(controlFont(box, 100, &handle).lfHeight, -22);
            EXPECT_STREQ(controlFont(box, 101).lfFaceName, "Times New Roman");
            EXPECT_EQ(controlFont(box, 105).lfHeight, -11);
            // The handles are gathered while the controls exist, since they cannot be asked for
            // their fonts once the box is gone.
            for (int16_t id : styledIds) {
                controlFont(box, id, &handle);
                fonts.push_back(handle);
            }
            brush = moduleData.lightBrush;
            LOGBRUSH logBrush{};
            EXPECT_EQ(GetObject(brush, sizeof(logBrush), &logBrush), int(sizeof(logBrush)));
            COLORREF brushColor = logBrush.lbColor;  // a packed field: copied, not bound by reference
            EXPECT_EQ(brushColor, panelGrey);

            // The background and the header band's black frame, as painted.
            HDC dc = GetDC(box);
            POINT corner = backgroundPoint(box);
            // GetPixel on the box's device context takes client coordinates, so the screen point
            // is converted back.
            ScreenToClient(box, &corner);
            EXPECT_EQ(GetPixel(dc, corner.x, corner.y), panelGrey);
            ReleaseDC(box, dc);
            HWND panel = GetDlgItem(box, 4455);
            // The panel's own device context has its origin at the panel's corner, so 0, 0 is on
            // the frame.
            dc = GetDC(panel);
            EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
            ReleaseDC(panel, dc);

            EndDialog(box, 9);  // as any close would, but the value shows who ended it
        });
        EXPECT_EQ(result, 9);
        // Makes sure the callback ran to the end of its font loop; with an empty list the loop
        // below would check nothing.
        ASSERT_EQ(fonts.size(), std::size(styledIds));
        for (size_t i = 0; i < fonts.size(); ++i) EXPECT_FALSE(objectAlive(fonts[i])) << styledIds[i];
        EXPECT_FALSE(objectAlive(brush));
        EXPECT_EQ(moduleData.lightBrush, 0);
    }
    // The screen size outlasts the box, so it is set back for the tests that follow.
    win16::automation::setScreenSize(1024, 768);
}

// Messages whose handling needs no window of the box.
TEST_F(AboutBoxTest, ColoursDrawingAndOtherMessages) {
    const HWND anyDialog = 0x1234;
    // No box is opened here, so the test supplies the brush that opening one would create; the
    // WM_DESTROY call below deletes it.
    moduleData.lightBrush = CreateSolidBrush(panelGrey);
    expectGreyColoursAndOwnerDrawing(ABOUT);

    for (UINT message : {UINT(WM_TIMER), UINT(WM_MOUSEMOVE), UINT(WM_PAINT), UINT(WM_USER)})
        EXPECT_EQ(ABOUT(anyDialog, message, 0, 0), 0) << message;

    // Copied first because WM_DESTROY zeroes the field, and the old handle is needed to see that
    // the object is gone.
    HBRUSH brush = moduleData.lightBrush;
    EXPECT_EQ(ABOUT(anyDialog, WM_DESTROY, 0, 0), 1);
    EXPECT_FALSE(objectAlive(brush));
    EXPECT_EQ(moduleData.lightBrush, 0);
}

// The About selector runs the box over the host's window and answers 0,
// however the box is closed.
TEST_F(AboutBoxTest, AboutSelectorShowsTheBoxOverTheHostsWindowAndAnswersZero) {
    PlainWindow hostWindow("AboutTestHost", WS_POPUP | WS_VISIBLE, 200, 100);
    const HWND host = hostWindow.handle();
    GlobalRecord<PlatformData> platform;
    GlobalRecord<AboutRecord> about;
    GlobalRecord<LONG> slot;
    GlobalRecord<int16_t> result;
    platform->hwnd = host;
    about->platformData = platform.far();
    *slot = 0;
    *result = int16_t(0x5555);
    // Stays false if no box ever goes idle, in which case the checks inside the hook would not
    // have run either.
    bool shown = false;
    win16::automation::setIdleHook([&](HWND box) {
        shown = GetDlgItem(box, 4455) != 0 && GetDlgItem(box, 101) != 0;
        EXPECT_EQ(GetWindowWord(box, GWW_HWNDPARENT), host) << "owner";
        POINT p = backgroundPoint(box);
        win16::automation::clickAt(p.x, p.y, WM_RBUTTONDOWN);
    });

    ENTRYPOINT1(acquireSelectorAbout, about.far(), slot.far(), result.far());

    // The hook refers to this test's locals, so it is removed before they go out of scope.
    win16::automation::setIdleHook({});
    EXPECT_TRUE(shown);
    EXPECT_EQ(*result, resultSuccess);
    // The call leaves its state block's handle in the slot's low word, and the test, standing in
    // for the host, frees it.
    if (LOWORD(*slot)) GlobalFree(LOWORD(*slot));
}

}  // namespace
