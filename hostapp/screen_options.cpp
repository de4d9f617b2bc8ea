// The screen a command shows its dialogs on: the headless one, of the size
// asked for, or the desktop window.
#include <cctype>
#include <ostream>

#include "commands.h"
#include "image_writers.h"
#include "win16/automation.h"
#include "win16/display.h"

namespace qm5host {
namespace {

// What the desktop shows for the window, and what a person or a test finds it by.
constexpr const char* kWindowTitle = "QM5 Capture";

}  // namespace

std::optional<ScreenSize> parseScreenSize(const std::string& text) {
    auto x = text.find_first_of("xX");
    if (x == 0 || x == std::string::npos || x + 1 == text.size()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    if (x > 5 || text.size() - x - 1 > 5) return std::nullopt;
    int width = std::stoi(text.substr(0, x));
    int height = std::stoi(text.substr(x + 1));
    if (width < 64 || height < 64 || width > 8192 || height > 8192) return std::nullopt;
    return ScreenSize{int16_t(width), int16_t(height)};
}

int setUpScreen(const std::optional<ScreenSize>& screen, bool window, const std::filesystem::path& screenshot,
                std::ostream& err) {
    if (screen) win16::automation::setScreenSize(screen->width, screen->height);
    if (window && !screenshot.empty()) {
        err << "qm5host: --screenshot is for the headless screen; it cannot be used with --window\n";
        return 2;
    }
    if (!screenshot.empty()) {
        if (std::string problem = destinationProblem(screenshot, "screenshot"); !problem.empty()) {
            err << "qm5host: --screenshot: " << problem << "\n";
            return 2;
        }
    }
    // A run that shows the screen nowhere need not draw on it.
    win16::automation::setScreenWatched(window || !screenshot.empty());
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
