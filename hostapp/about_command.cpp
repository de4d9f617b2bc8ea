// qm5host about: the module's About box, run headless. Once the box has painted
// and gone idle the screen is saved (when asked) and the box is closed with a
// click on its background, as a person would close it.
#include <cctype>
#include <ostream>

#include "commands.h"
#include "win16/global_record.h"
#include "qm5/plugin_interface.h"
#include "module_loader.h"
#include "win16/display.h"
#include "win16/automation.h"

namespace qm5host {

namespace {

// A point inside the box's client area that no control covers: the header band
// spans the top and the credits reach the bottom, but both leave the corner.
POINT backgroundPoint(HWND box) {
    RECT client;
    GetClientRect(box, &client);
    POINT corner{int16_t(client.left + 2), int16_t(client.bottom - 3)};
    ClientToScreen(box, &corner);
    return corner;
}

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

int runAbout(const AboutOptions& options, std::ostream& out, std::ostream& err) {
    if (int status = setUpScreen(options.screen, options.window, options.screenshot, err)) return status;

    ModuleHandle module(options.module);
    FARPROC entry = entryPointOf(module, err);
    if (!entry) return 1;

    win16::GlobalRecord<PlatformData> platform;
    win16::GlobalRecord<AboutRecord> about;
    win16::GlobalRecord<LONG> slot;
    win16::GlobalRecord<int16_t> result;
    about->platformData = platform.far();
    *result = int16_t(0x5555);

    // In a window the user closes the box; the module's own loop says when.
    bool shown = options.window;
    bool saved = options.screenshot.empty();
    if (!options.window) win16::automation::setIdleHook([&](HWND box) {
        if (shown) return;
        shown = true;
        if (!saved) {
            saved = win16::automation::saveScreenshot(options.screenshot.string());
            if (!saved) err << "qm5host: cannot write the screenshot " << options.screenshot.string() << "\n";
        }
        POINT corner = backgroundPoint(box);
        win16::automation::clickAt(corner.x, corner.y);
    });
    CallFarProc<EntryPointProc>(entry, int16_t(acquireSelectorAbout), FarPtr<void>(about.far()), slot.far(),
                                result.far());
    win16::automation::setIdleHook({});
    win16::display::closeWindow();

    if (LOWORD(*slot)) GlobalFree(LOWORD(*slot));
    out << "result: " << *result << "\n";
    if (!shown) err << "qm5host: the About box did not appear\n";
    return *result == 0 && shown && saved ? 0 : 1;
}

}  // namespace qm5host
