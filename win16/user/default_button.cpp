// Which push button of a dialog looks like the default one: the one with the
// focus while a push button has it, else the dialog's default (DM_GETDEFID).
// Enter presses that same button (modal_loop.cpp), so the thick border always
// shows what Enter will do.
#include "user/dialog_manager.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

HWND defaultButtonOf(HWND dialog) {
    LRESULT answer = SendMessage(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(answer) != DC_HASDEFID) return 0;
    HWND button = GetDlgItem(dialog, int16_t(LOWORD(answer)));
    return button && isPushButton(button) ? button : 0;
}

}  // namespace

bool isPushButton(HWND control) {
    return (SendMessage(control, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void showDefaultButton(HWND dialog, HWND focus) {
    const DialogRecord* record = findDialog(dialog);
    const Window* d = findWindow(dialog);
    if (!record || !d || d->destroying) return;
    bool onPushButton = focus && IsWindow(focus) && GetParent(focus) == dialog && isPushButton(focus);
    HWND chosen = onPushButton ? focus : defaultButtonOf(dialog);
    // A copy: the buttons' answers may change the dialog.
    std::vector<HWND> controls = record->controls;
    for (HWND control : controls) {
        if (!IsWindow(control) || !isPushButton(control)) continue;
        SendMessage(control, BM_SETSTYLE, control == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

}  // namespace win16::user
