// Windows of one recording class: every message each window sees is logged, and
// a test can answer any message itself before DefWindowProc gets it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gdi/screen.h"
#include "user/event_wait.h"
#include "win16/testing.h"
#include "win16/windows.h"

// Equality compares all four fields. A test that cares only about window and message has to set
// both parameters to the same value on each side.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// Lets a failed comparison print readable entries. The stream is set back to decimal after the
// message number, or the parameters and later output would come out in hexadecimal.
inline std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{window " << s.window << ", message 0x" << std::hex << s.message << std::dec << ", wParam "
               << s.wParam << ", lParam " << s.lParam << "}";
}

// One fixture is current from SetUp to TearDown, and the static window procedure finds its log and
// settings through it. Derived tests make windows with make, act on them and then read seen.
class WindowFixture : public ::testing::Test {
protected:
    using Reaction = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
    static constexpr const char* kClass = "Recorder";

    void SetUp() override {
        current() = this;
        win16::testing::clearTrace();
        proc = MakeProcInstance(recordingProc, 0);
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = 0x2000;
        // Read once, here: a test that wants a class brush must set background before this SetUp
        // runs.
        wc.hbrBackground = background;
        wc.lpszClassName = kClass;
        // Room for one LONG or two WORDs per window, which the tests on extra bytes rely on.
        wc.cbWndExtra = 4;
        ASSERT_TRUE(RegisterClass(&wc));
    }

    void TearDown() override {
        // Windows go first, because a class with a living window can't be unregistered, and the
        // procedure is freed last, because dying windows still call it. A child may already have
        // gone with its parent, hence the IsWindow check.
        for (HWND w : created)
            if (IsWindow(w)) DestroyWindow(w);
        EXPECT_TRUE(UnregisterClass(kClass, 0x2000));
        FreeProcInstance(proc);
        MSG msg;
        // Empties the queue without dispatching, so that leftovers don't reach the next test.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        }
        current() = nullptr;
    }

    HWND make(DWORD style, int16_t x, int16_t y, int16_t width, int16_t height, HWND parent = 0, WORD id = 0,
              const char* text = "") {
        HWND w = CreateWindow(kClass, text, style, x, y, width, height, parent, id, 0x2000, nullptr);
        // A refused creation answers 0 and is not listed, so TearDown only handles windows that
        // once existed.
        if (w) created.push_back(w);
        return w;
    }

    // Dispatches until nothing is left to do now; the count dispatched.
    int pump() {
        int count = 0;
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            ++count;
        }
        return count;
    }

    // Returns copies in the order of arrival, so the result stays valid while seen grows or is
    // cleared.
    std::vector<Seen> seenOf(UINT message) const {
        std::vector<Seen> found;
        for (const Seen& s : seen)
            if (s.message == message) found.push_back(s);
        return found;
    }
    std::vector<UINT> messagesOf(HWND window) const {
        std::vector<UINT> found;
        for (const Seen& s : seen)
            if (s.window == window) found.push_back(s.message);
        return found;
    }

    // Has every window paint its client area in its own colour (none: the class
    // background through DefWindowProc).
    void paintWith(HWND window, COLORREF color) { colors.push_back({window, color}); }

    static COLORREF pixel(int16_t x, int16_t y) {
        // Rows follow each other without padding, three bytes a pixel in the order blue, green,
        // red. On a screen 640 wide, pixel (3,2) starts at byte (2 * 640 + 3) * 3 = 3849. The
        // point must lie on the screen, as the index is not checked.
        const uint8_t* p = win16::gdi::screenPixels() + (size_t(y) * win16::gdi::screenWidth() + x) * 3;
        return RGB(p[2], p[1], p[0]);
    }

    // SetUp clears the trace, so a match comes from the running test.
    static bool traced(const std::string& part) {
        for (const std::string& line : win16::testing::traceLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    HBRUSH background = 0;
    FARPROC proc{0};
    std::vector<HWND> created;
    std::vector<Seen> seen;
    Reaction reaction;
    std::vector<std::pair<HWND, COLORREF>> colors;

private:
    // Returns a reference, so that SetUp and TearDown can assign through it. A window procedure
    // gets no pointer to the test, which is why the fixture is kept in a static.
    static WindowFixture*& current() {
        static WindowFixture* fixture = nullptr;
        return fixture;
    }

    static LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        WindowFixture* f = current();
        if (!f) return DefWindowProc(window, message, wParam, lParam);
        // Logged before the reaction runs, so messages the test answers itself are recorded too,
        // and a message sent from within a reaction comes after the one that caused it.
        f->seen.push_back({window, message, wParam, lParam});
        if (f->reaction)
            if (auto answer = f->reaction(window, message, wParam, lParam)) return *answer;
        if (message == WM_PAINT) {
            // The first entry for a window decides, since the loop returns after painting it.
            for (auto [w, color] : f->colors) {
                if (w != window) continue;
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(window, &ps);
                RECT client;
                GetClientRect(window, &client);
                HBRUSH brush = CreateSolidBrush(color);
                FillRect(dc, &client, brush);
                DeleteObject(brush);
                EndPaint(window, &ps);
                return 0;
            }
        }
        return DefWindowProc(window, message, wParam, lParam);
    }
};
