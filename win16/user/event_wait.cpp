// Waiting for the next message is the display back end's business: it alone
// knows whether anything outside the program can send one. Before it sleeps it
// is given the screen, so what the paints drew is seen.
#include "user/event_wait.h"

#include "display/backend.h"
#include "user/desktop_input.h"
#include "user/message_queue.h"
#include "user/timers.h"

namespace win16::user {
namespace {

void presentScreen() { win16::display::currentBackend().present(win16::display::currentScreen()); }

}  // namespace

bool takeWaitingInput() {
    win16::display::Backend& display = win16::display::currentBackend();
    if (!display.interactive()) return false;
    presentScreen();
    display.waitForInput(display.now(), desktopInput());
    return true;
}

bool waitForMessage(const MessageFilter& filter) {
    if (messageReady(filter)) return true;
    presentScreen();
    std::optional<DWORD> due = filter.wantsMessage(WM_TIMER) ? nextTimerDue(filter.window) : std::nullopt;
    return win16::display::currentBackend().waitForInput(due, desktopInput());
}

bool waitForMessage() { return waitForMessage(MessageFilter{}); }

}  // namespace win16::user
