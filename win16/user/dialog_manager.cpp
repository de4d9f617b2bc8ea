// The dialog manager: dialogs built from DIALOG resources, the standard dialog
// class, EndDialog and SendDlgItemMessage.
//
// Dialog units: a quarter of the dialog font's average character width
// horizontally, an eighth of its height vertically. The template's position is
// that of the client area, relative to the owner's client area unless
// DS_ABSALIGN; its size is the client size, grown by the frame for the window.
#include "user/dialog_manager.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "kernel/trace.h"
#include "user/dialog_template.h"
#include "user/modal_loop.h"

namespace win16::user {
namespace {

struct OpenDialogs {
    std::mutex lock;
    std::unordered_map<HWND, DialogRecord*> records;
};

OpenDialogs& openDialogs() {
    static OpenDialogs instance;
    return instance;
}

LRESULT defaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(dialog, &paint);
        if (paint.fErase) SendMessage(dialog, WM_ERASEBKGND, paint.hdc, 0);
        EndPaint(dialog, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        HDC dc = HDC(wParam);
        HBRUSH brush = HBRUSH(SendMessage(dialog, WM_CTLCOLOR, dc, MAKELONG(dialog, CTLCOLOR_DLG)));
        if (!brush) brush = HBRUSH(GetStockObject(WHITE_BRUSH));
        RECT client;
        GetClientRect(dialog, &client);
        FillRect(dc, &client, brush);
        return 1;
    }
    case WM_CTLCOLOR:
        SetBkColor(HDC(wParam), RGB(255, 255, 255));
        SetTextColor(HDC(wParam), RGB(0, 0, 0));
        return GetStockObject(WHITE_BRUSH);
    case WM_GETFONT: {
        const DialogRecord* record = findDialog(dialog);
        return record ? record->font : 0;
    }
    case DM_GETDEFID: {
        const DialogRecord* record = findDialog(dialog);
        return record && record->defaultId ? MAKELONG(record->defaultId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
        if (DialogRecord* record = findDialog(dialog)) {
            record->defaultId = int16_t(wParam);
            showDefaultButton(dialog, GetFocus());
        }
        return TRUE;
    case WM_CLOSE: {
        // Closing a dialog is its Cancel; destroying it here would pull the
        // window from under the modal loop.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        PostMessage(dialog, WM_COMMAND, IDCANCEL, cancel ? MAKELONG(cancel, BN_CLICKED) : 0);
        return 0;
    }
    default:
        return DefWindowProc(dialog, message, wParam, lParam);
    }
}

LRESULT dialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const DialogRecord* record = findDialog(dialog);
    if (!record) return DefWindowProc(dialog, message, wParam, lParam);
    FARPROC proc = record->proc;
    BOOL answer = CallFarProc<DlgProcSig>(proc, dialog, message, wParam, lParam);
    if (!answer) return defaultDialogHandling(dialog, message, wParam, lParam);
    // A brush handle travels back in the procedure's 16-bit answer.
    if (message == WM_CTLCOLOR) return LRESULT(WORD(answer));
    return answer;
}

// MulDiv's rounding keeps a 10-point font at 13 pixels (13.33) and a 9-point one at 12.
int16_t pointsToPixels(WORD points) { return int16_t((long(points) * 96 + 36) / 72); }

int16_t horizontalPixels(int16_t units, int16_t baseX) { return int16_t(long(units) * baseX / 4); }
int16_t verticalPixels(int16_t units, int16_t baseY) { return int16_t(long(units) * baseY / 8); }

struct BaseUnits {
    int16_t x = 0;
    int16_t y = 0;
};

BaseUnits baseUnitsOf(HFONT font) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRIC metrics{};
    BOOL measured = GetTextMetrics(dc, &metrics);
    // The horizontal unit is the average width of the alphabet in the dialog's
    // font, as the original measured it, rather than the font's own average:
    // templates were laid out against that measure.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int16_t averageWidth = 0;
    if (measured) {
        WORD alphabetWidth = LOWORD(GetTextExtent(dc, alphabet, 52));
        averageWidth = int16_t((alphabetWidth + 26) / 52);
    }
    if (previous) SelectObject(dc, previous);
    DeleteDC(dc);
    if (!measured || averageWidth <= 0 || metrics.tmHeight <= 0) {
        win16::trace("dialog font " + std::to_string(font) + " has no metrics; using 8 x 16 base units");
        return {8, 16};
    }
    return {averageWidth, metrics.tmHeight};
}

std::string resourceName(LPCSTR name) {
    if (!name) return "(null)";
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(WORD(uintptr_t(name)));
    return name;
}

// The template's bytes, copied so that the resource is released at once.
std::optional<std::vector<BYTE>> loadTemplateBytes(HINSTANCE instance, LPCSTR name) {
    HRSRC found = FindResource(instance, name, RT_DIALOG);
    if (!found) return std::nullopt;
    DWORD size = SizeofResource(instance, found);
    HGLOBAL block = LoadResource(instance, found);
    if (!block) return std::nullopt;
    std::vector<BYTE> bytes;
    if (size > 0) {
        FarPtr<void> start = LockResource(block);
        if (!start) {
            FreeResource(block);
            return std::nullopt;
        }
        const BYTE* native = static_cast<const BYTE*>(Win16ResolveFarPointer(start.value(), 0, size));
        bytes.assign(native, native + size);
        GlobalUnlock(block);
    }
    FreeResource(block);
    return bytes;
}

// The dialog font: made from the template's DS_SETFONT face and size, otherwise
// the system font (which is never deleted).
HFONT makeDialogFont(const DialogTemplate& dialog, bool& owned) {
    owned = false;
    if (dialog.hasFont) {
        HFONT font = CreateFont(int16_t(-pointsToPixels(dialog.pointSize)), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH, dialog.faceName.c_str());
        if (font) {
            owned = true;
            return font;
        }
        win16::trace("dialog font '" + dialog.faceName + "' could not be made; using the system font");
    }
    return HFONT(GetStockObject(SYSTEM_FONT));
}

HWND firstTabStop(const DialogRecord& record) {
    for (HWND control : record.controls) {
        DWORD style = DWORD(GetWindowLong(control, GWL_STYLE));
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return control;
    }
    return 0;
}

// Creates the dialog window and its controls; 0 (with everything undone) on failure.
HWND createDialog(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, BaseUnits units,
                  DialogRecord& record) {
    DWORD style = dialog.style & ~WS_VISIBLE;
    RECT frame{0, 0, horizontalPixels(std::max<int16_t>(dialog.cx, 0), units.x),
               verticalPixels(std::max<int16_t>(dialog.cy, 0), units.y)};
    AdjustWindowRect(&frame, style, FALSE);
    POINT client{horizontalPixels(dialog.x, units.x), verticalPixels(dialog.y, units.y)};
    if (owner && !(style & (DS_ABSALIGN | WS_CHILD))) ClientToScreen(owner, &client);

    const char* className = dialog.className.empty() ? kDialogClass : dialog.className.c_str();
    HWND window = CreateWindow(className, dialog.caption.c_str(), style, int16_t(client.x + frame.left),
                               int16_t(client.y + frame.top), int16_t(frame.right - frame.left),
                               int16_t(frame.bottom - frame.top), owner, 0, instance, nullptr);
    if (!window) {
        win16::trace(std::string("DialogBox: the dialog window of class '") + className + "' could not be made");
        return 0;
    }
    attachDialog(window, &record);

    for (const DialogItem& item : dialog.items) {
        HWND control = CreateWindow(item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                    horizontalPixels(item.x, units.x), verticalPixels(item.y, units.y),
                                    horizontalPixels(std::max<int16_t>(item.cx, 0), units.x),
                                    verticalPixels(std::max<int16_t>(item.cy, 0), units.y), window, item.id,
                                    instance, nullptr);
        if (!control) {
            win16::trace("DialogBox: control " + std::to_string(item.id) + " of class '" + item.className +
                         "' could not be made");
            // The procedure has seen nothing of this dialog, so it sees nothing of its end.
            detachDialog(window);
            DestroyWindow(window);
            return 0;
        }
        record.controls.push_back(control);
        SendMessage(control, WM_SETFONT, record.font, FALSE);
        if (!record.defaultId && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            record.defaultId = int16_t(item.id);
    }
    return window;
}

}  // namespace

int runDialog(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, FARPROC proc, LPARAM param,
              ModalKind kind, TemplateUnits measure) {
    registerDialogClasses();
    DialogRecord record;
    record.proc = proc;
    bool ownsFont = false;
    record.font = makeDialogFont(dialog, ownsFont);
    // Four horizontal and eight vertical units to the base unit make a unit a pixel.
    BaseUnits units = measure == TemplateUnits::Pixels ? BaseUnits{4, 8} : baseUnitsOf(record.font);

    HWND window = createDialog(instance, dialog, owner, units, record);
    if (!window) {
        if (ownsFont) DeleteObject(record.font);
        return -1;
    }

    HWND previousFocus = GetFocus();
    DisabledOwner disabled(owner);
    HWND first = firstTabStop(record);
    LRESULT setFocus = SendMessage(window, WM_INITDIALOG, first, param);
    if (!record.ended && IsWindow(window)) {
        if (dialog.style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
        // With no control to take it, the focus goes to the dialog itself, so
        // that Enter and Escape still reach it.
        if (setFocus) SetFocus(first ? first : window);
    }
    runModalLoop(window, kind);

    disabled.restore();
    if (IsWindow(window)) DestroyWindow(window);
    detachDialog(window);
    if (ownsFont) DeleteObject(record.font);
    if (previousFocus && IsWindow(previousFocus)) SetFocus(previousFocus);
    return record.result;
}

void attachDialog(HWND dialog, DialogRecord* record) {
    std::lock_guard guard(openDialogs().lock);
    openDialogs().records[dialog] = record;
}

void detachDialog(HWND dialog) {
    std::lock_guard guard(openDialogs().lock);
    openDialogs().records.erase(dialog);
}

DialogRecord* findDialog(HWND dialog) {
    std::lock_guard guard(openDialogs().lock);
    auto found = openDialogs().records.find(dialog);
    return found == openDialogs().records.end() ? nullptr : found->second;
}

void registerDialogClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS dialogClass{};
        dialogClass.lpfnWndProc = MakeProcInstance(dialogWindowProc, 0);
        dialogClass.lpszClassName = kDialogClass;
        if (!RegisterClass(&dialogClass)) win16::trace("the dialog class could not be registered");
        registerButtonClass();
        registerStaticClass();
    });
}

HBRUSH controlColor(HWND control, HDC dc, UINT kind) {
    HBRUSH brush = HBRUSH(SendMessage(GetParent(control), WM_CTLCOLOR, dc, MAKELONG(control, kind)));
    if (brush) return brush;
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    return HBRUSH(GetStockObject(WHITE_BRUSH));
}

}  // namespace win16::user

using namespace win16::user;

extern "C" int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc,
                              LPARAM initParam) {
    std::string name = resourceName(templateName);
    if (!dialogProc) {
        win16::trace("DialogBox " + name + ": no dialog procedure");
        return -1;
    }
    if (owner && !IsWindow(owner)) {
        // A host may hand over a window of its own that this platform does not know.
        win16::trace("DialogBox " + name + ": owner " + std::to_string(owner) + " is no window; the dialog has none");
        owner = 0;
    }
    std::optional<std::vector<BYTE>> bytes = loadTemplateBytes(instance, templateName);
    if (!bytes) {
        win16::trace("DialogBox " + name + ": no dialog template of that name in instance " +
                     std::to_string(instance));
        return -1;
    }
    std::string why;
    std::optional<DialogTemplate> dialog = readDialogTemplate(*bytes, &why);
    if (!dialog) {
        win16::trace("DialogBox " + name + ": damaged dialog template: " + why);
        return -1;
    }
    return runDialog(instance, *dialog, owner, dialogProc, initParam, ModalKind::Dialog, TemplateUnits::Dialog);
}

extern "C" int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    return DialogBoxParam(instance, templateName, owner, dialogProc, 0);
}

extern "C" void EndDialog(HWND dialog, int16_t result) {
    DialogRecord* record = findDialog(dialog);
    if (!record) {
        win16::trace("EndDialog: window " + std::to_string(dialog) + " is no open dialog");
        return;
    }
    record->ended = true;
    record->result = result;
}

extern "C" LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return 0;
    return SendMessage(control, message, wParam, lParam);
}
