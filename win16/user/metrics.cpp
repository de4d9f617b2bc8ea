// System metrics and the frame sizes that follow from a window's style.
#include "gdi/screen.h"
#include "user/nonclient.h"
#include "win16/windows.h"

namespace {

constexpr int16_t kDialogFrame = 4;
constexpr int16_t kBorder = 1;
constexpr int16_t kCaption = 20;
constexpr int16_t kScrollBar = 17;

}  // namespace

namespace win16::user {

// WS_CAPTION is WS_BORDER | WS_DLGFRAME: as on the original, a caption comes
// with a thin border unless a modal frame is asked for as well.
FrameInsets frameInsetsOf(DWORD style) {
    bool child = (style & WS_CHILD) != 0;
    bool modalFrame = !child && (style & DS_MODALFRAME);
    bool caption = (style & WS_CAPTION) == WS_CAPTION;
    int16_t frame = 0;
    if (modalFrame || (style & WS_CAPTION) == WS_DLGFRAME) frame = kDialogFrame;
    else if (style & WS_BORDER) frame = kBorder;
    FrameInsets insets{frame, frame, frame, frame};
    if (caption) insets.top = int16_t(insets.top + kCaption);
    return insets;
}

}  // namespace win16::user

extern "C" int16_t GetSystemMetrics(int16_t index) {
    switch (index) {
    case SM_CXSCREEN: return win16::gdi::screenWidth();
    case SM_CYSCREEN: return win16::gdi::screenHeight();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return kScrollBar;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    default: return 0;
    }
}

// Menus are not supported: `menu` adds nothing.
extern "C" void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
    if (!rect) return;
    win16::user::FrameInsets insets = win16::user::frameInsetsOf(style);
    rect->left = int16_t(rect->left - insets.left);
    rect->top = int16_t(rect->top - insets.top);
    rect->right = int16_t(rect->right + insets.right);
    rect->bottom = int16_t(rect->bottom + insets.bottom);
}
