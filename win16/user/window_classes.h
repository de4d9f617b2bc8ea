// Registered window classes.
#pragma once

#include <memory>
#include <string>

#include "win16/windows.h"

namespace win16::user {

struct WindowClass {
    std::string name;  // as registered; lookups ignore case
    UINT style = 0;
    FARPROC proc{0};
    int16_t classExtra = 0;
    int16_t windowExtra = 0;
    HINSTANCE instance = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    int windows = 0;  // live windows of the class: it cannot be unregistered meanwhile
};

// The class of that name, or null.
std::shared_ptr<WindowClass> findClass(const char* name);

}  // namespace win16::user
