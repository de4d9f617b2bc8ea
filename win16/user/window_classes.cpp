// RegisterClass and friends. Class names are global and match regardless of
// case; registering a name again fails until it is unregistered.
#include "user/window_classes.h"

#include <cstring>
#include <vector>

#include "kernel/trace.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

// Keeps the registered window classes in one process-wide list and serves registration, lookup and
// removal from it. Registration checks the name, procedure and extra sizes, then uses findClass to
// refuse duplicates before adding an entry; removal finds its entry the same way. Entries are
// shared pointers, so a holder keeps its class data valid after the list drops it.
std::vector<std::shared_ptr<WindowClass>>& classes() {
    static std::vector<std::shared_ptr<WindowClass>> instance;
    return instance;
}

// IS_INTRESOURCE is tested before the name is read, because an integer atom in a pointer is not an
// address to dereference.
bool usableName(const char* name) { return name && !IS_INTRESOURCE(name) && *name; }

}  // namespace

std::shared_ptr<WindowClass> findClass(const char* name) {
    if (!usableName(name)) return nullptr;
    for (auto& c : classes())
        if (lstrcmpi(c->name.c_str(), name) == 0) return c;
    return nullptr;
}

}  // namespace win16::user

using namespace win16::user;

extern "C" BOOL RegisterClass(const WNDCLASS* windowClass) {
    if (!windowClass) return FALSE;
    if (!usableName(windowClass->lpszClassName)) {
        win16::trace("RegisterClass: the class has no name");
        return FALSE;
    }
    std::string name = windowClass->lpszClassName;
    if (!windowClass->lpfnWndProc) {
        win16::trace("RegisterClass: class \"" + name + "\" has no window procedure");
        return FALSE;
    }
    if (windowClass->cbClsExtra < 0 || windowClass->cbWndExtra < 0) {
        win16::trace("RegisterClass: class \"" + name + "\" asks for negative extra bytes");
        return FALSE;
    }
    // The comparison ignores case, so "Edit" is refused once "EDIT" is registered.
    if (findClass(name.c_str())) {
        win16::trace("RegisterClass: class \"" + name + "\" is already registered");
        return FALSE;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->style = windowClass->style;
    c->proc = windowClass->lpfnWndProc;
    c->classExtra = windowClass->cbClsExtra;
    c->windowExtra = windowClass->cbWndExtra;
    c->instance = windowClass->hInstance;
    c->cursor = windowClass->hCursor;
    c->background = windowClass->hbrBackground;
    classes().push_back(std::move(c));
    return TRUE;
}

// Only the instance that registered a class may unregister it, and only while
// no window of the class is alive.
extern "C" BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    auto c = findClass(className);
    // A class of another instance gets the same answer as a missing one.
    if (!c || c->instance != instance) {
        win16::trace(std::string("UnregisterClass: no such class for instance ") + std::to_string(instance));
        return FALSE;
    }
    if (c->windows > 0) {
        win16::trace("UnregisterClass: class \"" + c->name + "\" still has windows");
        return FALSE;
    }
    // Compares pointers, not names, so exactly the entry found above goes.
    std::erase(classes(), c);
    return TRUE;
}

extern "C" int16_t GetClassName(HWND window, LPSTR name, int16_t size) {
    Window* w = validWindow(window, "GetClassName");
    if (!w || !name || size <= 0) return 0;
    // lstrcpyn copies at most size - 1 characters and terminates: with size 4, "Button" becomes
    // "But" and the result is 3.
    lstrcpyn(name, w->windowClass->name.c_str(), size);
    return int16_t(std::strlen(name));
}
