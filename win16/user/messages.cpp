// Messages: sending, posting and the one queue of the application.
//
// Retrieval follows the original's priorities: posted messages (input among
// them) in the order posted, then WM_QUIT once nothing else is posted, then
// WM_PAINT for a window with something to repaint, then WM_TIMER. WM_PAINT and
// WM_TIMER are never queued: they are made up when asked for, so a window that
// is invalidated twice is painted once, and a timer that falls behind fires once
// rather than once for every period it missed.
#include <deque>

#include "kernel/trace.h"
#include "user/clock.h"
#include "user/desktop.h"
#include "user/event_wait.h"
#include "user/message_queue.h"
#include "user/painting.h"
#include "user/timers.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

// The original's queue held 8 messages by default; this one is larger but still
// bounded, so that a runaway poster fails visibly instead of eating memory.
constexpr size_t kQueueLimit = 4096;

struct Queue {
    std::deque<MSG> posted;
    bool quitPending = false;
    int16_t quitCode = 0;
    POINT inputPoint{0, 0};
};

Queue& queue() {
    static Queue instance;
    return instance;
}

MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, tickCount(), queue().inputPoint};
}

bool takePosted(MSG* out, const MessageFilter& filter, bool remove) {
    Queue& q = queue();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!filter.wantsWindow(it->hwnd) || !filter.wantsMessage(it->message)) continue;
        MSG found = *it;
        if (remove) {
            q.posted.erase(it);
            noteKeyMessage(found);
        }
        if (out) *out = found;
        return true;
    }
    return false;
}

bool retrieve(MSG* out, const MessageFilter& filter, bool remove) {
    ensureDesktop();
    if (takePosted(out, filter, remove)) return true;
    // Input still held by the display outranks what is made up below, and the
    // screen is shown before it: a loop busy with frames that take longer than
    // their period never waits, so this is where the person is heard and sees.
    if (remove && takeWaitingInput() && takePosted(out, filter, remove)) return true;
    Queue& q = queue();
    // WM_QUIT belongs to no window, so a window filter does not hold it back.
    if (q.quitPending && filter.wantsMessage(WM_QUIT)) {
        if (out) *out = makeMessage(0, WM_QUIT, WPARAM(q.quitCode), 0);
        if (remove) q.quitPending = false;
        return true;
    }
    paintPendingFrames();
    if (filter.wantsMessage(WM_PAINT)) {
        if (HWND window = windowNeedingPaint(filter.window)) {
            if (out) *out = makeMessage(window, WM_PAINT, 0, 0);
            return true;
        }
    }
    if (filter.wantsMessage(WM_TIMER)) {
        if (auto timer = takeDueTimer(filter.window, remove)) {
            if (out) *out = makeMessage(timer->window, WM_TIMER, timer->id, LPARAM(timer->proc.value));
            return true;
        }
    }
    return false;
}

}  // namespace

bool messageReady(const MessageFilter& filter) { return retrieve(nullptr, filter, false); }

void dropMessagesFor(HWND window) {
    std::erase_if(queue().posted, [window](const MSG& m) { return m.hwnd == window; });
}

void setInputPoint(POINT screen) { queue().inputPoint = screen; }

}  // namespace win16::user

using namespace win16::user;

extern "C" LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = validWindow(window, "SendMessage");
    if (!w) return 0;
    FARPROC proc = w->proc;
    return CallFarProc<WndProcSig>(proc, window, message, wParam, lParam);
}

// A null window posts a message to the application itself, which
// DispatchMessage then hands to nobody.
extern "C" BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != 0 && !validWindow(window, "PostMessage")) return FALSE;
    Queue& q = queue();
    if (q.posted.size() >= kQueueLimit) {
        win16::trace("PostMessage: the queue is full");
        return FALSE;
    }
    q.posted.push_back(makeMessage(window, message, wParam, lParam));
    return TRUE;
}

extern "C" void PostQuitMessage(int16_t exitCode) {
    queue().quitPending = true;
    queue().quitCode = exitCode;
}

// Where nothing can ever arrive the original would wait for ever; here the call
// ends as if WM_QUIT had come, with a trace line, so that a stuck loop stops.
extern "C" BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    MessageFilter filter{window, first, last};
    MSG found{};
    for (;;) {
        if (retrieve(&found, filter, true)) break;
        if (!waitForMessage(filter)) {
            win16::trace("GetMessage: no message can ever arrive; answering WM_QUIT");
            found = makeMessage(0, WM_QUIT, 0, 0);
            break;
        }
    }
    if (msg) *msg = found;
    return found.message != WM_QUIT;
}

extern "C" BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    MSG found{};
    if (!retrieve(&found, MessageFilter{window, first, last}, (remove & PM_REMOVE) != 0)) return FALSE;
    if (msg) *msg = found;
    return TRUE;
}

namespace {

// The character a key gives with no shift state, 0 for keys that give none.
char characterOf(WPARAM key) {
    if (key >= 'A' && key <= 'Z') return char(key - 'A' + 'a');
    if (key >= '0' && key <= '9') return char(key);
    switch (key) {
    case 0x08: return 0x08;  // backspace
    case VK_TAB: return '\t';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_SPACE: return ' ';
    default: return 0;
    }
}

}  // namespace

extern "C" BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN || (msg->lParam & kKeyAlreadyTranslated)) return FALSE;
    char c = characterOf(msg->wParam);
    if (!c) return FALSE;
    return PostMessage(msg->hwnd, WM_CHAR, BYTE(c), msg->lParam);
}

// A WM_TIMER that names a timer procedure calls it only while that timer is
// set: the procedure value comes from the message, and a message posted by
// anyone could otherwise call whatever it names.
extern "C" LONG DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        FARPROC proc{DWORD(msg->lParam)};
        if (!isLiveTimer(msg->hwnd, msg->wParam, proc)) {
            win16::trace("DispatchMessage: WM_TIMER names a procedure of no live timer");
            return 0;
        }
        CallFarProc<TimerProcSig>(proc, msg->hwnd, UINT(WM_TIMER), UINT(msg->wParam), GetTickCount());
        return 0;
    }
    if (msg->hwnd == 0) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

extern "C" LRESULT CallWindowProc(FARPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return CallFarProc<WndProcSig>(proc, window, message, wParam, lParam);
}
