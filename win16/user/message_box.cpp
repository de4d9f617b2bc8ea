// MessageBox: a framed popup centred on the screen with the caption in its title
// bar, an exclamation icon when asked for, the text and an OK button. It is a
// dialog template made in memory and run as any dialog is; only its layout,
// measured against its own text, is in pixels.
//
// Every box is recorded for tests and, in headless runs, its caption and text go
// to standard error, so that a person at a terminal reads what the box says.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "display/backend.h"
#include "kernel/trace.h"
#include "user/dialog_manager.h"
#include "win16/testing.h"

namespace win16::user {
namespace {

struct MessageBoxLog {
    std::mutex lock;
    std::vector<win16::testing::MessageBoxRecord> boxes;
    bool echo = true;
};

MessageBoxLog& boxLog() {
    static MessageBoxLog instance;
    return instance;
}

struct OpenBox {
    HWND window;
    UINT style;
};

// Innermost last: the box whose loop runs.
std::vector<OpenBox>& openBoxes() {
    static std::vector<OpenBox> boxes;
    return boxes;
}

constexpr int16_t kMargin = 16;
constexpr int16_t kIconSize = 32;
constexpr WORD kTextId = 0xFFFF;
// The icon in a box's style (MB_ICONEXCLAMATION, ...); the bits below it are the buttons.
constexpr UINT kIconMask = 0xF0;

bool wantsExclamation(UINT style) { return (style & kIconMask) == MB_ICONEXCLAMATION; }

bool hasExclamation(HWND box) {
    for (const OpenBox& open : openBoxes())
        if (open.window == box) return wantsExclamation(open.style);
    return false;
}

// A yellow warning triangle with a black "!", 32 x 32, its top left at x, y.
void drawExclamation(HDC dc, int16_t x, int16_t y) {
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    for (int16_t row = 0; row < kIconSize; ++row) {
        int16_t half = int16_t(row / 2);
        RECT line{int16_t(x + 15 - half), int16_t(y + row), int16_t(x + 17 + half), int16_t(y + row + 1)};
        FillRect(dc, &line, row == kIconSize - 1 ? black : yellow);
        RECT left{line.left, line.top, int16_t(line.left + 1), line.bottom};
        RECT right{int16_t(line.right - 1), line.top, line.right, line.bottom};
        FillRect(dc, &left, black);
        FillRect(dc, &right, black);
    }
    RECT stroke{int16_t(x + 15), int16_t(y + 10), int16_t(x + 17), int16_t(y + 23)};
    RECT dot{int16_t(x + 15), int16_t(y + 25), int16_t(x + 17), int16_t(y + 28)};
    FillRect(dc, &stroke, black);
    FillRect(dc, &dot, black);
    DeleteObject(yellow);
}

BOOL messageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // The box's style travels as the dialog's parameter.
        openBoxes().push_back({box, UINT(lParam)});
        return TRUE;
    case WM_DESTROY:
        std::erase_if(openBoxes(), [box](const OpenBox& open) { return open.window == box; });
        return FALSE;
    case WM_COMMAND:
        // The box has OK only, so Escape and Enter alike acknowledge it.
        if (wParam == IDOK || wParam == IDCANCEL) EndDialog(box, IDOK);
        return TRUE;
    case WM_PAINT: {
        if (!hasExclamation(box)) return FALSE;
        PAINTSTRUCT paint;
        BeginPaint(box, &paint);
        if (paint.fErase) SendMessage(box, WM_ERASEBKGND, paint.hdc, 0);
        drawExclamation(paint.hdc, kMargin, kMargin);
        EndPaint(box, &paint);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

FARPROC messageBoxProcInstance() {
    static FARPROC proc = MakeProcInstance(messageBoxProc, 0);
    return proc;
}

int16_t textWidth(HDC dc, const std::string& line) {
    return int16_t(LOWORD(GetTextExtent(dc, line.c_str(), int16_t(line.size()))));
}

DialogItem itemAt(const RECT& place, const char* className, std::string text, DWORD style, WORD id) {
    DialogItem item;
    item.x = place.left;
    item.y = place.top;
    item.cx = int16_t(place.right - place.left);
    item.cy = int16_t(place.bottom - place.top);
    item.id = id;
    item.style = style;
    item.className = className;
    item.text = std::move(text);
    return item;
}

// The box as a template in pixels: its size follows the text, the caption and
// the icon, and it sits in the middle of the screen whoever owns it.
DialogTemplate boxTemplate(const std::string& text, const std::string& caption, bool icon) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ previous = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC metrics{};
    if (!GetTextMetrics(dc, &metrics) || metrics.tmHeight <= 0) metrics.tmHeight = 16;
    if (metrics.tmAveCharWidth <= 0) metrics.tmAveCharWidth = 8;

    int16_t lines = 1, widest = 0;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        widest = std::max(widest, textWidth(dc, text.substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos) break;
        ++lines;
        start = end + 1;
    }
    // Very long lines wrap at three quarters of the screen.
    int16_t textLeft = int16_t(kMargin + (icon ? kIconSize + kMargin : 0));
    int16_t widestAllowed = int16_t(GetSystemMetrics(SM_CXSCREEN) * 3 / 4 - textLeft - kMargin);
    int16_t width = int16_t(std::min<int>(widest + 2, std::max<int16_t>(widestAllowed, 64)));
    RECT measured{0, 0, width, 0};
    int16_t height = DrawText(dc, text.c_str(), int16_t(text.size()), &measured, DT_CALCRECT | DT_WORDBREAK);
    height = std::max<int16_t>(height, int16_t(lines * metrics.tmHeight));

    RECT textPlace{textLeft, kMargin, int16_t(textLeft + width), int16_t(kMargin + height)};
    int16_t contentBottom = std::max<int16_t>(textPlace.bottom, icon ? int16_t(kMargin + kIconSize) : 0);
    int16_t buttonWidth = int16_t(metrics.tmAveCharWidth * 10);
    int16_t buttonHeight = int16_t(metrics.tmHeight * 14 / 8);
    int16_t clientWidth = std::max<int16_t>({int16_t(textPlace.right + kMargin), int16_t(buttonWidth + 2 * kMargin),
                                             int16_t(textWidth(dc, caption) + 2 * kMargin)});
    int16_t buttonTop = int16_t(contentBottom + kMargin);
    RECT buttonPlace{int16_t((clientWidth - buttonWidth) / 2), buttonTop, int16_t((clientWidth + buttonWidth) / 2),
                     int16_t(buttonTop + buttonHeight)};
    if (previous) SelectObject(dc, previous);
    DeleteDC(dc);

    DialogTemplate box;
    box.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_ABSALIGN | WS_VISIBLE;
    box.caption = caption;
    box.cx = clientWidth;
    box.cy = int16_t(buttonTop + buttonHeight + kMargin * 3 / 4);
    RECT frame{0, 0, box.cx, box.cy};
    AdjustWindowRect(&frame, box.style, FALSE);
    int16_t frameWidth = int16_t(frame.right - frame.left), frameHeight = int16_t(frame.bottom - frame.top);
    box.x = int16_t((GetSystemMetrics(SM_CXSCREEN) - frameWidth) / 2 - frame.left);
    box.y = int16_t((GetSystemMetrics(SM_CYSCREEN) - frameHeight) / 2 - frame.top);
    box.items = {
        itemAt(textPlace, kStaticClass, text, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, kTextId),
        itemAt(buttonPlace, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, IDOK),
    };
    return box;
}

void recordBox(HWND owner, const std::string& text, const std::string& caption, UINT style) {
    bool echo;
    {
        std::lock_guard guard(boxLog().lock);
        boxLog().boxes.push_back({owner, text, caption, style});
        echo = boxLog().echo;
    }
    if (echo && !win16::display::currentBackend().interactive()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
    }
}

}  // namespace
}  // namespace win16::user

using namespace win16::user;

extern "C" int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    std::string body = text ? text : "";
    std::string title = caption ? caption : "Error";
    recordBox(owner, body, title, style);

    if (owner && !IsWindow(owner)) owner = 0;
    DialogTemplate box = boxTemplate(body, title, wantsExclamation(style));
    // The box's procedure acknowledges whatever ends it, so it ends with IDOK.
    if (runDialog(0, box, owner, messageBoxProcInstance(), LPARAM(style), ModalKind::MessageBox,
                  TemplateUnits::Pixels) < 0) {
        win16::trace("MessageBox '" + title + "': the box could not be made");
        return 0;
    }
    return IDOK;
}

namespace win16::testing {

std::vector<MessageBoxRecord> messageBoxes() {
    std::lock_guard guard(boxLog().lock);
    return boxLog().boxes;
}

void clearMessageBoxes() {
    std::lock_guard guard(boxLog().lock);
    boxLog().boxes.clear();
}

void setMessageBoxEcho(bool echo) {
    std::lock_guard guard(boxLog().lock);
    boxLog().echo = echo;
}

bool closeMessageBox() {
    if (openBoxes().empty()) return false;
    HWND box = openBoxes().back().window;
    HWND ok = GetDlgItem(box, IDOK);
    return PostMessage(box, WM_COMMAND, IDOK, ok ? MAKELONG(ok, BN_CLICKED) : 0) != 0;
}

}  // namespace win16::testing
