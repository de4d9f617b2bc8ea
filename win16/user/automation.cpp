// Automation for headless runs and tests: the idle hook of the modal loops and
// clicks on controls.
#include "user/automation.h"

#include "kernel/trace.h"
#include "win16/testing.h"

namespace win16::user {
namespace {

win16::testing::IdleHook& hookSlot() {
    static win16::testing::IdleHook hook;
    return hook;
}

}  // namespace

bool runIdleHook(HWND modalWindow) {
    // A copy, so that the hook may replace or remove itself while it runs.
    win16::testing::IdleHook hook = hookSlot();
    if (!hook) return false;
    hook(modalWindow);
    return true;
}

}  // namespace win16::user

namespace win16::testing {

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

}  // namespace win16::testing
