// Runs the module's dialog templates with a dialog procedure that records what
// it sees, driven by a script of idle-hook steps.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "win16/testing.h"
#include "win16/windows.h"

// The arguments of one call of the dialog procedure. recordingProc appends them in order of
// arrival, so the position in seen tells which message came first. A handle kept here can name a
// window that is already destroyed when the test reads it.
struct SeenMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A dialog procedure gets no pointer to the test, so recordingProc finds the running fixture
// through current(). Tests fill steps and reaction before they call run, because run returns only
// after the dialog has ended.
class DialogFixture : public ::testing::Test {
protected:
    using Reaction = std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>;
    using Step = std::function<void(HWND modalWindow)>;

    static void SetUpTestSuite() {
        module = LoadLibrary(QM5_BIN_DIR "/QM5Capt.8ba");
        ASSERT_GE(module, HINSTANCE_ERROR);
        procInstance() = MakeProcInstance(recordingProc, 0);
    }
    static void TearDownTestSuite() {
        FreeProcInstance(procInstance());
        if (module >= HINSTANCE_ERROR) FreeLibrary(module);
    }

    void SetUp() override {
        win16::automation::setMessageBoxEcho(false);
        win16::testing::clearMessageBoxes();
        win16::testing::clearTrace();
        current() = this;
        reaction = endOnCommand;
        win16::automation::setIdleHook([this](HWND modal) {
            ++idleCalls;
            // The index moves on before the step runs, so a step that opens a modal loop of its
            // own hands the next idle call to the step after it. With the script used up, idle
            // calls are only counted.
            if (next < steps.size()) steps[next++](modal);
        });
    }
    void TearDown() override {
        // The hook captured this, which dies with the test, so it has to be replaced here.
        win16::automation::setIdleHook({});
        current() = nullptr;
    }

    // The default procedure: the focus on WM_INITDIALOG, and every command ends
    // the dialog with its id.
    static BOOL endOnCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_INITDIALOG) return TRUE;
        if (message == WM_COMMAND) {
            EndDialog(dialog, int16_t(wParam));
            return TRUE;
        }
        return FALSE;
    }

    int run(const char* name, HWND owner = 0, LPARAM param = 0) {
        return DialogBoxParam(module, name, owner, procInstance(), param);
    }

    std::vector<SeenMessage> seenOf(UINT message) const {
        std::vector<SeenMessage> found;
        for (const SeenMessage& m : seen)
            if (m.message == message) found.push_back(m);
        return found;
    }

    bool traced(const std::string& part) const {
        for (const std::string& line : win16::testing::traceLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    // A plain visible popup to own dialogs and boxes; destroyed by the caller.
    static HWND makeOwner(int16_t x, int16_t y, int16_t width, int16_t height) {
        // A class name can be registered only once, so later calls reuse the class. A failed
        // RegisterClass returns 0 and leaves the flag false, and the next call tries again.
        static bool registered = false;
        if (!registered) {
            WNDCLASS ownerClass{};
            ownerClass.lpfnWndProc = MakeProcInstance(ownerProc, 0);
            ownerClass.lpszClassName = "DialogTestOwner";
            registered = RegisterClass(&ownerClass);
        }
        return CreateWindow("DialogTestOwner", "owner", WS_POPUP | WS_VISIBLE, x, y, width, height, 0, 0, 0,
                            nullptr);
    }

    struct Units {
        int16_t x, y;
    };
    // The base units of the module's dialogs, whose font is 10-point Arial.
    static Units moduleDialogUnits() {
        HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ previous = SelectObject(dc, font);
        TEXTMETRIC metrics{};
        GetTextMetrics(dc, &metrics);
        // Horizontal units are the alphabet's average width, rounded.
        WORD alphabet = LOWORD(GetTextExtent(dc, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 52));
        // A font must not be deleted while it is selected into a DC.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(font);
        // Adding 26, half of the 52 letters, rounds to the nearest: an extent of 338 gives 364 /
        // 52 = 7, while 337 gives 6.
        return {int16_t((alphabet + 26) / 52), metrics.tmHeight};
    }
    static RECT pixelsOf(Units units, int16_t x, int16_t y, int16_t cx, int16_t cy) {
        // Position and size are cut to whole pixels separately and then added. With units.x = 7, x
        // = 90 and cx = 57 the right edge is 157 + 99 = 256, where scaling the sum 147 would give
        // 257.
        return RECT{int16_t(x * units.x / 4), int16_t(y * units.y / 8), int16_t(x * units.x / 4 + cx * units.x / 4),
                    int16_t(y * units.y / 8 + cy * units.y / 8)};
    }
    // A window's rectangle in its parent's client coordinates.
    static RECT placeInParent(HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        POINT origin{0, 0};
        ClientToScreen(GetParent(window), &origin);
        OffsetRect(&r, int16_t(-origin.x), int16_t(-origin.y));
        return r;
    }

    // The screen position of a point of a window's client area.
    static POINT onScreen(HWND window, int16_t x, int16_t y) {
        POINT at{x, y};
        ClientToScreen(window, &at);
        return at;
    }

    // One key message to the focus, as the keyboard would queue it.
    static void postKey(UINT message, WORD virtualKey) {
        // Bit 0 is a repeat count of 1. A key-up also sets bits 30 and 31, the key was down and is
        // now being released, which makes 0xC0000001.
        LPARAM state = message == WM_KEYUP ? LPARAM(1 | (DWORD(3) << 30)) : LPARAM(1);
        PostMessage(GetFocus(), message, virtualKey, state);
    }
    static void shiftTab() {
        postKey(WM_KEYDOWN, VK_SHIFT);
        win16::automation::pressKey(VK_TAB);
        postKey(WM_KEYUP, VK_SHIFT);
    }

    static COLORREF screenPixel(POINT at) {
        HDC screen = GetDC(0);
        COLORREF colour = GetPixel(screen, at.x, at.y);
        ReleaseDC(0, screen);
        return colour;
    }

    static inline HINSTANCE module = 0;
    std::vector<SeenMessage> seen;
    Reaction reaction;
    std::vector<Step> steps;
    size_t next = 0;
    int idleCalls = 0;

private:
    static LRESULT ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    static FARPROC& procInstance() {
        static FARPROC proc{0};
        return proc;
    }
    static DialogFixture*& current() {
        static DialogFixture* fixture = nullptr;
        return fixture;
    }
    static BOOL recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        DialogFixture* self = current();
        if (!self) return FALSE;
        self->seen.push_back({dialog, message, wParam, lParam});
        // The message is recorded before the reaction runs, so messages of a dialog nested in the
        // reaction come after it in seen. The call goes through a copy, so a reaction can assign a
        // new one to the fixture while it runs.
        Reaction react = self->reaction;
        return react ? react(dialog, message, wParam, lParam) : FALSE;
    }
};
