// The modal loop: dispatches until the dialog ends, turning Enter, Escape, Tab
// and the arrow keys into dialog commands and focus moves, and deciding what an
// idle loop does.
//
// It never sleeps nor spins: an idle loop first offers the idle hook its turn,
// then waits through waitForMessage, which in headless runs moves the virtual
// clock to the next timer or reports that nothing can ever arrive. Where a
// person can act, the hook also has a turn after each paint and timer, so a
// host's check for signals is not starved by a video that keeps the loop busy.
#include "user/modal_loop.h"

#include "display/backend.h"
#include "kernel/trace.h"
#include "user/automation.h"
#include "user/dialog_manager.h"
#include "user/event_wait.h"

namespace win16::user {
namespace {

bool ended(HWND window) {
    const DialogRecord* record = findDialog(window);
    return !record || record->ended || !IsWindow(window);
}

bool queueHoldsMessage() {
    MSG msg;
    return PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE) != 0;
}

bool belongsTo(HWND window, HWND dialog) {
    for (HWND at = window; at; at = GetParent(at))
        if (at == dialog) return true;
    return false;
}

// As a button press would: nothing happens when the button is there but disabled.
void sendCommand(HWND dialog, int16_t id) {
    HWND control = GetDlgItem(dialog, id);
    if (control && !IsWindowEnabled(control)) return;
    SendMessage(dialog, WM_COMMAND, WPARAM(id), control ? MAKELONG(control, BN_CLICKED) : 0);
}

// Enter presses the push button that has the focus, else the dialog's default
// button, else stands for IDOK.
int16_t enterCommand(HWND dialog) {
    HWND focus = GetFocus();
    if (focus && GetParent(focus) == dialog && isPushButton(focus)) return GetDlgCtrlID(focus);
    LRESULT defaultId = SendMessage(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(defaultId) == DC_HASDEFID ? int16_t(LOWORD(defaultId)) : int16_t(IDOK);
}

HWND focusedControl(HWND dialog) {
    HWND focus = GetFocus();
    return focus && GetParent(focus) == dialog ? focus : HWND(0);
}

void moveFocusByTab(HWND dialog, bool previous) {
    if (HWND next = GetNextDlgTabItem(dialog, focusedControl(dialog), previous)) SetFocus(next);
}

// A static text in the group is passed over: it shows no focus and does nothing with it.
void moveFocusInGroup(HWND dialog, bool previous) {
    HWND from = focusedControl(dialog);
    if (!from) return;
    for (HWND at = GetNextDlgGroupItem(dialog, from, previous); at && at != from;
         at = GetNextDlgGroupItem(dialog, at, previous)) {
        if (!(SendMessage(at, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) {
            SetFocus(at);
            return;
        }
    }
}

// The dialog's keyboard interface; true when the message was used up. Space
// is the focused button's own (button_control.cpp).
bool handleDialogKey(HWND dialog, const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
    if (!belongsTo(msg.hwnd, dialog) || !findDialog(dialog)) return false;
    if (msg.message == WM_CHAR) return msg.wParam == '\r' || msg.wParam == '\x1b' || msg.wParam == '\t';
    switch (msg.wParam) {
    case VK_RETURN: sendCommand(dialog, enterCommand(dialog)); return true;
    case VK_ESCAPE: sendCommand(dialog, IDCANCEL); return true;
    case VK_TAB: moveFocusByTab(dialog, GetKeyState(VK_SHIFT) < 0); return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        moveFocusInGroup(dialog, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
        return true;
    default: return false;
    }
}

// What a window does by itself while a person looks: when frames take longer
// than their period there is always more of it, and the loop never goes idle.
bool isFrameWork(const MSG& msg) { return msg.message == WM_PAINT || msg.message == WM_TIMER; }

void finish(HWND window, int16_t result) {
    if (DialogRecord* record = findDialog(window)) {
        record->ended = true;
        record->result = result;
    }
}

}  // namespace

void runModalLoop(HWND window, ModalKind kind) {
    bool escapeSent = false;
    while (!ended(window)) {
        MSG msg;
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit belongs to the program's own loop: hand it back.
                PostQuitMessage(int16_t(msg.wParam));
                win16::trace("modal loop of window " + std::to_string(window) + ": WM_QUIT, leaving the loop");
                finish(window, kind == ModalKind::MessageBox ? IDOK : IDCANCEL);
                return;
            }
            if (!handleDialogKey(window, msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            if (isFrameWork(msg) && win16::display::currentBackend().interactive() && !ended(window))
                runIdleHook(window);
            continue;
        }

        if (runIdleHook(window)) {
            if (ended(window) || queueHoldsMessage()) continue;
        } else if (kind == ModalKind::MessageBox && !win16::display::currentBackend().interactive()) {
            finish(window, IDOK);
            continue;
        }
        if (waitForMessage()) continue;

        if (kind == ModalKind::MessageBox) {
            finish(window, IDOK);
        } else if (!escapeSent) {
            win16::trace("dialog " + std::to_string(window) +
                         ": nothing can reach it any more, ending it as if Escape were pressed");
            escapeSent = true;
            sendCommand(window, IDCANCEL);
        } else {
            // The procedure ignored the Escape: stop rather than wait for ever.
            win16::trace("dialog " + std::to_string(window) + ": Escape did not end it, ending it with IDCANCEL");
            finish(window, IDCANCEL);
        }
    }
}

DisabledOwner::DisabledOwner(HWND owner) {
    if (owner && IsWindow(owner) && IsWindowEnabled(owner)) {
        owner_ = owner;
        reenable_ = true;
        EnableWindow(owner, FALSE);
    }
}

void DisabledOwner::restore() {
    if (reenable_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    reenable_ = false;
}

}  // namespace win16::user
