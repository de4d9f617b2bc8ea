// The "button" class: push buttons, default push buttons and owner-drawn buttons.
//
// A click is a press and a release of the left button inside the control; the
// button captures the mouse between the two, so that a release outside cancels
// it. Push buttons have the look of this platform's 3.1 release: a black border
// with its corner pixels left out (two pixels wide on the default button), a white
// highlight at the top and left, a grey shadow at the bottom and right, the text
// centred in the control's font, greyed when disabled.
#include <string>
#include <unordered_map>

#include "kernel/trace.h"
#include "user/dialog_manager.h"

namespace win16::user {
namespace {

struct ButtonState {
    HFONT font = 0;
    bool tracking = false;  // the left button went down on us and is still down
    bool pressed = false;   // tracking, and the mouse is inside
};

std::unordered_map<HWND, ButtonState>& buttons() {
    static std::unordered_map<HWND, ButtonState> states;
    return states;
}

DWORD kindOf(HWND button) { return DWORD(GetWindowLong(button, GWL_STYLE)) & 0x0F; }

void fillArea(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom, HBRUSH brush) {
    RECT area{left, top, right, bottom};
    FillRect(dc, &area, brush);
}

std::string textOf(HWND window) {
    char text[256];
    int16_t length = GetWindowText(window, text, sizeof text);
    return std::string(text, length > 0 ? size_t(length) : 0);
}

void paintPushButton(HWND button, HDC dc, const ButtonState& state) {
    RECT r;
    GetClientRect(button, &r);
    if (r.right - r.left < 4 || r.bottom - r.top < 4) return;
    HBRUSH background = controlColor(button, dc, CTLCOLOR_BTN);
    HBRUSH face = CreateSolidBrush(RGB(192, 192, 192));
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH));
    HBRUSH shadow = CreateSolidBrush(RGB(128, 128, 128));

    // The rounded corners show the parent's background.
    FillRect(dc, &r, background);
    int16_t border = kindOf(button) == BS_DEFPUSHBUTTON ? 2 : 1;
    fillArea(dc, r.left + 1, r.top, r.right - 1, r.top + 1, black);
    fillArea(dc, r.left + 1, r.bottom - 1, r.right - 1, r.bottom, black);
    fillArea(dc, r.left, r.top + 1, r.left + 1, r.bottom - 1, black);
    fillArea(dc, r.right - 1, r.top + 1, r.right, r.bottom - 1, black);
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    if (border == 2) {
        FrameRect(dc, &inner, black);
        InflateRect(&inner, -1, -1);
    }
    FillRect(dc, &inner, face);
    if (!IsRectEmpty(&inner)) {
        if (state.pressed) {
            fillArea(dc, inner.left, inner.top, inner.right, inner.top + 1, shadow);
            fillArea(dc, inner.left, inner.top, inner.left + 1, inner.bottom, shadow);
        } else {
            fillArea(dc, inner.left, inner.top, inner.right - 1, inner.top + 1, white);
            fillArea(dc, inner.left, inner.top, inner.left + 1, inner.bottom - 1, white);
            fillArea(dc, inner.left, inner.bottom - 1, inner.right, inner.bottom, shadow);
            fillArea(dc, inner.right - 1, inner.top, inner.right, inner.bottom, shadow);
        }
    }

    HGDIOBJ previousFont = SelectObject(dc, state.font ? state.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(button) ? RGB(0, 0, 0) : RGB(128, 128, 128));
    RECT textArea = inner;
    if (state.pressed) OffsetRect(&textArea, 1, 1);
    std::string text = textOf(button);
    DrawText(dc, text.c_str(), int16_t(text.size()), &textArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (previousFont) SelectObject(dc, previousFont);

    DeleteObject(face);
    DeleteObject(shadow);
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
        // The parent may destroy us in its answer, so nothing of ours is used after it.
        if (clicked && IsWindowEnabled(button))
            SendMessage(GetParent(button), WM_COMMAND, WPARAM(GetDlgCtrlID(button)), MAKELONG(button, BN_CLICKED));
        return 0;
    }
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
