// What the dialogs' tests share: the module file loaded for its resources, and
// a colour surface pre-filled with a sentinel colour on which a draw's every
// pixel can be read back.
#pragma once

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

#include "module_test_support.h"

#define moduleFilePath QM5_BIN_DIR "/QM5Capt.8ba"

const COLORREF sentinelColour = RGB(0x55, 0x55, 0x55);

// A memory DC holding a 24-bit bitmap of the given size, every pixel sentinelColour.
class Surface {
public:
    Surface(int16_t width, int16_t height) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(0);
        bitmap_ = CreateBitmap(width, height, 1, 24, nullptr);
        EXPECT_NE(dc_, 0) << "CreateCompatibleDC";
        EXPECT_NE(bitmap_, 0) << "CreateBitmap 24 bits";
        previous_ = SelectObject(dc_, bitmap_);
        HBRUSH brush = CreateSolidBrush(sentinelColour);
        RECT all{0, 0, width, height};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~Surface() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC dc() const { return dc_; }
    int16_t width() const { return width_; }
    int16_t height() const { return height_; }

    // Every pixel, row by row from the top, read without the DC's clip region
    // (the decorations leave theirs selected).
    std::vector<COLORREF> pixels() const {
        SelectClipRgn(dc_, 0);
        std::vector<COLORREF> all;
        all.reserve(size_t(width_) * height_);
        for (int16_t y = 0; y < height_; ++y)
            for (int16_t x = 0; x < width_; ++x) all.push_back(GetPixel(dc_, x, y));
        return all;
    }
    // The bounding box of the pixels that are no longer the sentinel, and how many there are.
    RECT changedBounds(int* count) const {
        std::vector<COLORREF> all = pixels();
        RECT box{int16_t(width_), int16_t(height_), 0, 0};
        *count = 0;
        for (int16_t y = 0; y < height_; ++y)
            for (int16_t x = 0; x < width_; ++x) {
                if (all[size_t(y) * width_ + x] == sentinelColour) continue;
                ++*count;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max<int16_t>(box.right, int16_t(x + 1));
                box.bottom = std::max<int16_t>(box.bottom, int16_t(y + 1));
            }
        if (*count == 0) box = RECT{0, 0, 0, 0};
        return box;
    }

private:
    int16_t width_, height_;
    HDC dc_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ previous_ = 0;
};

inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A window of a class of its own that leaves every message to DefWindowProc:
// the host's window, a driver's video window, a dialog stand-in. The window,
// its class and its procedure instance go with the object.
class PlainWindow {
public:
    PlainWindow(const char* className, DWORD style, int16_t width, int16_t height) : className_(className) {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = procedure_ = MakeProcInstance(windowProc, 0);
        windowClass.lpszClassName = className;
        RegisterClass(&windowClass);
        window_ = CreateWindow(className, "", style, 0, 0, width, height, 0, 0, 0, nullptr);
        EXPECT_NE(window_, 0) << className;
    }
    ~PlainWindow() {
        DestroyWindow(window_);
        UnregisterClass(className_, 0);
        FreeProcInstance(procedure_);
    }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    HWND handle() const { return window_; }

private:
    static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProc(window, message, wParam, lParam);
    }

    const char* className_;
    FARPROC procedure_{};
    HWND window_ = 0;
};

// A module file loaded once for the whole test program (later loads of the same
// file hand back the same instance); the module's procedures find their
// resources through moduleInstance.
inline HINSTANCE loadedModule(const char* path) {
    HINSTANCE instance = LoadLibrary(path);
    EXPECT_GE(instance, HINSTANCE_ERROR) << path;
    return instance;
}

class ResourceTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        static HINSTANCE module = loadedModule(moduleFilePath);
        moduleData.moduleInstance = module;
    }
};

// What both dialog procedures answer alike without a window: the grey of
// WM_CTLCOLOR for the dialog and every kind of control, and a WM_DRAWITEM that
// draws the raised panel yet answers 0. moduleData.lightBrush must be set.
inline void expectGreyColoursAndOwnerDrawing(BOOL (*procedure)(HWND, UINT, WPARAM, LPARAM)) {
    const HWND anyDialog = 0x1234;
    const COLORREF grey = RGB(192, 192, 192);
    Surface surface(110, 30);
    for (WORD kind = CTLCOLOR_MSGBOX; kind <= CTLCOLOR_STATIC; ++kind) {
        SCOPED_TRACE(kind);
        SetBkColor(surface.dc(), RGB(1, 2, 3));
        EXPECT_EQ(HBRUSH(procedure(anyDialog, WM_CTLCOLOR, surface.dc(), MAKELONG(0x4321, kind))),
                  moduleData.lightBrush);
        EXPECT_EQ(GetBkColor(surface.dc()), grey);
    }

    GlobalRecord<DRAWITEMSTRUCT> item;
    item->CtlType = ODT_BUTTON;
    item->CtlID = 4455;
    item->itemAction = ODA_DRAWENTIRE;
    item->hDC = surface.dc();
    item->rcItem = RECT{0, 0, 100, 20};
    EXPECT_EQ(procedure(anyDialog, WM_DRAWITEM, 4455, LPARAM(item.far().value())), 0);
    int changed = 0;
    EXPECT_EQ(surface.changedBounds(&changed), (RECT{0, 0, 100, 20})) << "drawn although answered 0";
}

// Runs a dialog template of the module modally with `procedure`, a procedure
// instance of a DlgProcSig. The first time the dialog goes idle `whileOpen`
// gets it and should end it; a dialog still open after that is ended with -2,
// so that a fault shows as a wrong result instead of a hang.
inline int runModal(LPCSTR templateName, FARPROC procedure, std::function<void(HWND)> whileOpen) {
    int idle = 0;
    win16::automation::setIdleHook([&](HWND dialog) {
        if (idle++ == 0)
            whileOpen(dialog);
        else
            EndDialog(dialog, -2);
    });
    int result = DialogBox(moduleData.moduleInstance, templateName, 0, procedure);
    win16::automation::setIdleHook({});
    return result;
}

// The font a control of the dialog shows, read back with GetObject.
inline LOGFONT controlFont(HWND dialog, int16_t id, HFONT* handle = nullptr) {
    HFONT font = HFONT(SendDlgItemMessage(dialog, id, WM_GETFONT, 0, 0));
    LOGFONT logFont;
    std::memset(&logFont, 0x55, sizeof(logFont));
    EXPECT_EQ(GetObject(font, sizeof(logFont), &logFont), int(sizeof(logFont))) << "font of control " << id;
    if (handle) *handle = font;
    return logFont;
}

// True while a GDI object has not been deleted.
inline bool objectAlive(HGDIOBJ object) {
    BYTE buffer[64];
    return GetObject(object, sizeof(buffer), buffer) != 0;
}
