// The "button" class: push buttons, default push buttons and owner-drawn buttons.
//
// A click is a press and a release of the left button inside the control; the
// button captures the mouse between the two, so that a release outside cancels
// it. Space is a click from the keyboard: pressed on the key's going down, the
// command on its coming up, dropped if the focus leaves between the two. A push
// button's look is button_look.cpp's; an owner-drawn button's is its parent's.
#include <string>
#include <unordered_map>

#include "kernel/trace.h"
#include "user/button_look.h"
#include "user/dialog_manager.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

struct ButtonState {
    HFONT font = 0;
    bool tracking = false;  // the left button went down on us and is still down
    bool pressed = false;   // tracking, and the mouse is inside; or Space is down
    bool spaceDown = false; // Space went down on us and is still down
};

std::unordered_map<HWND, ButtonState>& buttons() {
    static std::unordered_map<HWND, ButtonState> states;
    return states;
}

DWORD kindOf(HWND button) { return DWORD(GetWindowLong(button, GWL_STYLE)) & kButtonKindMask; }

std::string textOf(HWND window) {
    char text[256];
    int16_t length = GetWindowText(window, text, sizeof text);
    return std::string(text, length > 0 ? size_t(length) : 0);
}

void paintPushButton(HWND button, HDC dc, const ButtonState& state) {
    RECT area;
    GetClientRect(button, &area);
    if (!pushButtonFits(area)) return;
    HBRUSH background = controlColor(button, dc, CTLCOLOR_BTN);
    std::string text = textOf(button);
    drawPushButton(dc, area, background,
                   PushButtonLook{.isDefault = kindOf(button) == BS_DEFPUSHBUTTON,
                                  .pressed = state.pressed,
                                  .enabled = IsWindowEnabled(button) != FALSE,
                                  .focused = GetFocus() == button,
                                  .font = state.font,
                                  .text = text});
}

// The parent draws an owner-drawn button; the record travels in global memory
// because the parent receives it as a far pointer.
void paintOwnerDrawn(HWND button, HDC dc, const ButtonState& state) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DRAWITEMSTRUCT));
    FarPtr<DRAWITEMSTRUCT> item = far_cast<DRAWITEMSTRUCT>(block ? GlobalLock(block) : FarPtr<void>(nullptr));
    if (!item) {
        win16::trace("button " + std::to_string(button) + ": no memory for WM_DRAWITEM");
        if (block) GlobalFree(block);
        return;
    }
    item->CtlType = ODT_BUTTON;
    item->CtlID = UINT(GetDlgCtrlID(button));
    item->itemID = 0;
    item->itemAction = ODA_DRAWENTIRE;
    item->itemState = UINT((IsWindowEnabled(button) ? 0 : ODS_DISABLED) | (state.pressed ? ODS_SELECTED : 0));
    item->hwndItem = button;
    item->hDC = dc;
    GetClientRect(button, &item->rcItem);
    item->itemData = 0;
    SendMessage(GetParent(button), WM_DRAWITEM, WPARAM(GetDlgCtrlID(button)), LPARAM(item.value()));
    GlobalUnlock(block);
    GlobalFree(block);
}

bool inside(HWND button, LPARAM lParam) {
    RECT client;
    GetClientRect(button, &client);
    POINT at{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
    return PtInRect(&client, at);
}

void setPressed(HWND button, ButtonState& state, bool pressed) {
    if (state.pressed == pressed) return;
    state.pressed = pressed;
    InvalidateRect(button, nullptr, FALSE);
}

// The parent may destroy us in its answer, so nothing of ours is used after it.
void notifyClicked(HWND button) {
    SendMessage(GetParent(button), WM_COMMAND, WPARAM(GetDlgCtrlID(button)), MAKELONG(button, BN_CLICKED));
}

LRESULT dialogCodeOf(HWND button) {
    switch (kindOf(button)) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    default: return DLGC_BUTTON;
    }
}

void setKind(HWND button, DWORD kind, bool redraw) {
    Window* w = findWindow(button);
    if (!w || (w->style & kButtonKindMask) == kind) return;
    w->style = (w->style & ~kButtonKindMask) | kind;
    if (redraw) InvalidateRect(button, nullptr, FALSE);
}

LRESULT buttonWindowProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    ButtonState& state = buttons()[button];
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(button, &paint);
        // A copy: the parent's answers during the paint may add or remove buttons.
        ButtonState shown = state;
        if (kindOf(button) == BS_OWNERDRAW)
            paintOwnerDrawn(button, dc, shown);
        else
            paintPushButton(button, dc, shown);
        EndPaint(button, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // the paint covers the control; owner-drawn ones leave what lies beneath
    case WM_SETFONT:
        state.font = HFONT(wParam);
        if (LOWORD(lParam)) InvalidateRect(button, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return state.font;
    case WM_LBUTTONDOWN:
        if (!IsWindowEnabled(button)) return 0;
        SetCapture(button);
        state.tracking = true;
        if (kindOf(button) != BS_OWNERDRAW) SetFocus(button);
        setPressed(button, state, true);
        return 0;
    case WM_MOUSEMOVE:
        if (state.tracking) setPressed(button, state, inside(button, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!state.tracking) return 0;
        bool clicked = inside(button, lParam);
        state.tracking = false;
        setPressed(button, state, false);
        ReleaseCapture();
        if (clicked && IsWindowEnabled(button)) notifyClicked(button);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam != VK_SPACE || state.tracking || !IsWindowEnabled(button)) return 0;
        state.spaceDown = true;
        setPressed(button, state, true);
        return 0;
    case WM_KEYUP:
        if (wParam != VK_SPACE || !state.spaceDown) return 0;
        state.spaceDown = false;
        setPressed(button, state, false);
        if (IsWindowEnabled(button)) notifyClicked(button);
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(button, nullptr, FALSE);
        showDefaultButton(GetParent(button), button);
        return 0;
    case WM_KILLFOCUS:
        if (state.spaceDown) {
            state.spaceDown = false;
            setPressed(button, state, false);
        }
        InvalidateRect(button, nullptr, FALSE);
        showDefaultButton(GetParent(button), HWND(wParam));
        return 0;
    case WM_GETDLGCODE:
        return dialogCodeOf(button);
    case BM_SETSTYLE:
        setKind(button, DWORD(wParam) & kButtonKindMask, LOWORD(lParam) != 0);
        return 0;
    case BM_GETSTATE:
        return (state.pressed ? BST_PUSHED : 0) | (GetFocus() == button ? BST_FOCUS : 0);
    case BM_SETSTATE:
        setPressed(button, state, wParam != 0);
        return 0;
    case WM_ENABLE:
        InvalidateRect(button, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        LRESULT result = DefWindowProc(button, message, wParam, lParam);
        InvalidateRect(button, nullptr, FALSE);
        return result;
    }
    case WM_NCDESTROY:
        buttons().erase(button);
        return DefWindowProc(button, message, wParam, lParam);
    default:
        return DefWindowProc(button, message, wParam, lParam);
    }
}

}  // namespace

void registerButtonClass() {
    WNDCLASS buttonClass{};
    buttonClass.lpfnWndProc = MakeProcInstance(buttonWindowProc, 0);
    buttonClass.lpszClassName = kButtonClass;
    if (!RegisterClass(&buttonClass)) win16::trace("the button class could not be registered");
}

}  // namespace win16::user
