// The "static" class: left, centred and right-aligned texts.
//
// The parent chooses the background: WM_CTLCOLOR's brush fills the control and
// the text is drawn over it opaquely in the background colour the parent set in
// the DC. Texts break at words and at line feeds; an empty line keeps its height.
// A static text is transparent to the mouse, as on the original: its presses go
// to the parent, so that a click on a dialog's text is a click on the dialog.
#include <string>
#include <unordered_map>

#include "kernel/trace.h"
#include "user/dialog_manager.h"

namespace win16::user {
namespace {

// The kind of static text in its style (SS_LEFT, SS_CENTER, SS_RIGHT); the bits
// above it are flags.
constexpr DWORD kStaticKindMask = 0x0F;

std::unordered_map<HWND, HFONT>& staticFonts() {
    static std::unordered_map<HWND, HFONT> fonts;
    return fonts;
}

UINT alignmentOf(DWORD style) {
    switch (style & kStaticKindMask) {
    case SS_CENTER: return DT_CENTER;
    case SS_RIGHT: return DT_RIGHT;
    default: return DT_LEFT;
    }
}

void paintStatic(HWND control, HDC dc) {
    RECT client;
    GetClientRect(control, &client);
    HBRUSH brush = controlColor(control, dc, CTLCOLOR_STATIC);
    FillRect(dc, &client, brush);

    DWORD style = DWORD(GetWindowLong(control, GWL_STYLE));
    if (!IsWindowEnabled(control)) SetTextColor(dc, RGB(128, 128, 128));
    SetBkMode(dc, OPAQUE);
    auto known = staticFonts().find(control);
    HFONT font = known == staticFonts().end() ? 0 : known->second;
    HGDIOBJ previousFont = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    int16_t length = int16_t(SendMessage(control, WM_GETTEXTLENGTH, 0, 0));
    std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
    length = GetWindowText(control, text.data(), int16_t(text.size()));
    UINT format = DT_WORDBREAK | alignmentOf(style) | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    DrawText(dc, text.c_str(), length > 0 ? length : 0, &client, format);
    if (previousFont) SelectObject(dc, previousFont);
}

LRESULT passMouseToParent(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(control);
    if (!parent) return 0;
    POINT at{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
    ClientToScreen(control, &at);
    ScreenToClient(parent, &at);
    return SendMessage(parent, message, wParam, MAKELONG(at.x, at.y));
}

LRESULT staticWindowProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return passMouseToParent(control, message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(control, &paint);
        paintStatic(control, dc);
        EndPaint(control, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // the paint fills the whole control with the parent's brush
    case WM_SETFONT:
        staticFonts()[control] = HFONT(wParam);
        if (LOWORD(lParam)) InvalidateRect(control, nullptr, TRUE);
        return 0;
    case WM_GETFONT: {
        auto found = staticFonts().find(control);
        return found == staticFonts().end() ? 0 : found->second;
    }
    case WM_SETTEXT:
    case WM_ENABLE: {
        LRESULT result = DefWindowProc(control, message, wParam, lParam);
        InvalidateRect(control, nullptr, TRUE);
        return result;
    }
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCDESTROY:
        staticFonts().erase(control);
        return DefWindowProc(control, message, wParam, lParam);
    default:
        return DefWindowProc(control, message, wParam, lParam);
    }
}

}  // namespace

void registerStaticClass() {
    WNDCLASS staticClass{};
    staticClass.lpfnWndProc = MakeProcInstance(staticWindowProc, 0);
    staticClass.lpszClassName = kStaticClass;
    if (!RegisterClass(&staticClass)) win16::trace("the static class could not be registered");
}

}  // namespace win16::user
