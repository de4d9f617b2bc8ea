// Automation for headless runs and tests: the idle hook of the modal loops,
// clicks on controls and commands to dialogs.
#include "user/automation.h"

#include "kernel/trace.h"
#include "user/event_wait.h"
#include "user/message_queue.h"
#include "win16/automation.h"

namespace win16::user {
namespace {

win16::automation::IdleHook& hookSlot() {
    static win16::automation::IdleHook hook;
    return hook;
}

}  // namespace

bool runIdleHook(HWND modalWindow) {
    // A copy, so that the hook may replace or remove itself while it runs.
    win16::automation::IdleHook hook = hookSlot();
    if (!hook) return false;
    hook(modalWindow);
    return true;
}

}  // namespace win16::user

namespace win16::automation {

void setIdleHook(IdleHook hook) { win16::user::hookSlot() = std::move(hook); }

void clickControl(HWND dialog, int16_t id, UINT buttonDownMessage) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        win16::trace("clickControl: dialog " + std::to_string(dialog) + " has no control " + std::to_string(id));
        return;
    }
    RECT rect;
    GetWindowRect(control, &rect);
    clickAt(int16_t((rect.left + rect.right) / 2), int16_t((rect.top + rect.bottom) / 2), buttonDownMessage);
}

bool postDialogCommand(HWND dialog, int16_t id) {
    if (!IsWindow(dialog)) {
        win16::trace("postDialogCommand: " + std::to_string(dialog) + " is not a window");
        return false;
    }
    HWND control = GetDlgItem(dialog, id);
    return PostMessage(dialog, WM_COMMAND, WPARAM(WORD(id)), control ? MAKELONG(control, BN_CLICKED) : 0) != 0;
}

bool waitForMessage(UINT first, UINT last) { return win16::user::waitForMessage(win16::user::MessageFilter{0, first, last}); }

}  // namespace win16::automation
