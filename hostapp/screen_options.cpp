// The screen a command shows its dialogs on: the headless one, of the size
// asked for, or the desktop window.
#include <ostream>

#include "commands.h"
#include "win16/display.h"
#include "win16/testing.h"

namespace qm5host {
namespace {

// What the desktop shows for the window, and what a person or a test finds it by.
constexpr const char* kWindowTitle = "QM5 Capture";

}  // namespace

int setUpScreen(const std::optional<ScreenSize>& screen, bool window, const std::filesystem::path& screenshot,
                std::ostream& err) {
    if (screen) win16::testing::setScreenSize(screen->width, screen->height);
    if (window && !screenshot.empty()) {
        err << "qm5host: --screenshot is for the headless screen; it cannot be used with --window\n";
        return 2;
    }
    if (window) {
        std::string why;
        // Unless --screen says otherwise, the dialogs get the room the desktop has.
        auto size = screen ? win16::display::WindowScreen::AsSet : win16::display::WindowScreen::DesktopSize;
        if (!win16::display::openWindow(kWindowTitle, &why, size)) {
            err << "qm5host: --window: " << why << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace qm5host
