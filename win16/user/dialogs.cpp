// DialogBox before the dialog manager exists: no dialog can be created yet, which
// the original reported as -1.
#include "kernel/trace.h"
#include "win16/windows.h"

extern "C" int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    win16::trace("DialogBox: no dialog manager in this build, answering -1");
    return -1;
}
