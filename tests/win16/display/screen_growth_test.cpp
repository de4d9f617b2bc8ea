// The screen of a desktop window grows to hold a top-level window larger than
// it, on an Xvfb server of the test's own, and goes back to its size when that
// window is gone; headless it keeps its size and the window overhangs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "video_clips.h"
#include "win16/automation.h"
#include "win16/display.h"
#include "win16/windows.h"

// Xlib and SDL keep allocations for the life of the process; the headless
// tests look for leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

LRESULT plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

struct Placed {
    int16_t screenWidth, screenHeight;
    RECT window;
};

// A popup placed at x, y with the given size, as the capture dialog places itself.
Placed place(HWND popup, int16_t x, int16_t y, int16_t width, int16_t height) {
    SetWindowPos(popup, 0, x, y, width, height, SWP_NOZORDER | SWP_FRAMECHANGED);
    Placed p{int16_t(GetSystemMetrics(SM_CXSCREEN)), int16_t(GetSystemMetrics(SM_CYSCREEN)), {}};
    GetWindowRect(popup, &p.window);
    return p;
}

TEST(ScreenGrowth, AWindowLargerThanTheScreenOfADesktopWindowGrowsItUntilItIsGone) {
    if (!clips::run({"sh", "-c", "command -v Xvfb >/dev/null"}))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    WNDCLASS c{};
    c.lpfnWndProc = MakeProcInstance(plainWindowProc, 0);
    c.lpszClassName = "GrowthTestWindow";
    RegisterClass(&c);
    win16::automation::setScreenSize(800, 600);

    // Headless: the screen keeps its size, the window overhangs both edges.
    HWND popup = CreateWindow("GrowthTestWindow", "", WS_POPUP | WS_DLGFRAME, 10, 10, 100, 100, 0, 0, 0, nullptr);
    Placed p = place(popup, -568, -302, 1936, 1204);
    EXPECT_EQ(p.screenWidth, 800);
    EXPECT_EQ(p.screenHeight, 600);
    EXPECT_EQ(p.window, (RECT{-568, -302, 1368, 902}));
    DestroyWindow(popup);

    clips::Background xvfb;
    std::string display = clips::startXServer(xvfb, "800x600");
    if (display.empty()) GTEST_SKIP() << "no X server could be started";
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    std::string why;
    ASSERT_TRUE(win16::display::openWindow("growth test", &why, win16::display::WindowScreen::DesktopSize)) << why;
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800) << "the desktop's size";

    HWND small = CreateWindow("GrowthTestWindow", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    popup = CreateWindow("GrowthTestWindow", "", WS_POPUP | WS_DLGFRAME, 10, 10, 100, 100, 0, 0, 0, nullptr);
    const struct {
        const char* what;
        int16_t x, y, width, height;
        Placed placed;
    } cases[] = {
        // Only overhanging: left where it is.
        {"overhanging", 700, 500, 200, 200, {800, 600, {700, 500, 900, 700}}},
        // Only higher: the screen grows downwards, the window keeps its left.
        {"higher", 100, -50, 300, 900, {800, 900, {100, 0, 400, 900}}},
        // Wider and higher than the screen: the screen takes its size, it moves into the corner.
        {"larger", -568, -302, 1936, 1204, {1936, 1204, {0, 0, 1936, 1204}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        HWND window = std::string(k.what) == "higher" ? small : popup;
        Placed placed = place(window, k.x, k.y, k.width, k.height);
        EXPECT_EQ(placed.screenWidth, k.placed.screenWidth);
        EXPECT_EQ(placed.screenHeight, k.placed.screenHeight);
        EXPECT_EQ(placed.window, k.placed.window);
    }
    // The large window gone, the screen is as high as the one still there needs.
    DestroyWindow(popup);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 900);
    DestroyWindow(small);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    win16::display::closeWindow();
}

}  // namespace
