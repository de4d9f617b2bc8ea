// MessageBox while there is no window system yet: every box is recorded for
// tests and, in headless runs, its caption and text go to standard error so that
// a person at a terminal reads what the box says. The box answers IDOK at once.
#include <cstdio>
#include <mutex>

#include "win16/testing.h"
#include "win16/windows.h"

namespace {

struct MessageBoxLog {
    std::mutex lock;
    std::vector<win16::testing::MessageBoxRecord> boxes;
    bool echo = true;
};

MessageBoxLog& log() {
    static MessageBoxLog instance;
    return instance;
}

}  // namespace

extern "C" int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    std::string body = text ? text : "";
    std::string title = caption ? caption : "Error";
    bool echo;
    {
        std::lock_guard guard(log().lock);
        log().boxes.push_back({owner, body, title, style});
        echo = log().echo;
    }
    if (echo) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
        std::fflush(stderr);
    }
    return IDOK;
}

extern "C" HWND GetFocus(void) { return 0; }

namespace win16::testing {

std::vector<MessageBoxRecord> messageBoxes() {
    std::lock_guard guard(log().lock);
    return log().boxes;
}

void clearMessageBoxes() {
    std::lock_guard guard(log().lock);
    log().boxes.clear();
}

void setMessageBoxEcho(bool echo) {
    std::lock_guard guard(log().lock);
    log().echo = echo;
}

}  // namespace win16::testing
