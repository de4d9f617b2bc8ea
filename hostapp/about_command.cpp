// qm5host about: the module's About box, run headless. Once the box has painted
// and gone idle the screen is saved (when asked) and the box is sent the
// command OK would send, as Enter would close it: the box's layout is the
// module's business, not the host's.
#include <ostream>

#include "commands.h"
#include "qm5host/host_session.h"
#include "qm5host/module_loader.h"
#include "win16/automation.h"
#include "win16/display.h"

namespace qm5host {

int runAbout(const AboutOptions& options, std::ostream& out, std::ostream& err) {
    if (int status = setUpScreen(options.screen, options.window, options.screenshot, err)) return status;

    ModuleHandle module(options.module);
    FARPROC entry = entryPointOf(module, err);
    if (!entry) return 1;
    HostSession session(entry);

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
        win16::automation::postDialogCommand(box, IDOK);
    });
    int16_t result = session.call(acquireSelectorAbout);
    win16::automation::setIdleHook({});
    win16::display::closeWindow();

    out << "result: " << result << "\n";
    if (!shown) err << "qm5host: the About box did not appear\n";
    return result == 0 && shown && saved ? 0 : 1;
}

}  // namespace qm5host
