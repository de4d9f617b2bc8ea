// Fault injection, records and configuration for tests and headless hosts.
//
// None of this exists on the original platform: it is how tests and hosts make
// the platform misbehave on purpose and watch what a program did with it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win16/windows.h"

namespace win16::testing {

// ---- general protection faults

// What resolving an invalid far pointer or far procedure reports.
struct Fault {
    std::string what;  // e.g. "far pointer 0x00470010: selector not allocated"
};

// Thrown instead of aborting while a FaultTrap is alive.
struct GeneralProtectionFault {
    Fault fault;
};

// By default a fault prints "win16: general protection fault: ..." on standard
// error and aborts, as the original stopped the program. While a FaultTrap is
// alive a fault throws GeneralProtectionFault instead, so a test can catch it.
class FaultTrap {
public:
    FaultTrap();
    ~FaultTrap();
    FaultTrap(const FaultTrap&) = delete;
    FaultTrap& operator=(const FaultTrap&) = delete;
};

// ---- injected failures (each counts calls from the moment it is set)

void failGlobalAlloc(int nth);  // the nth GlobalAlloc from now returns 0; 0 disarms
void failGlobalLock(int nth);   // the nth GlobalLock from now returns null; 0 disarms
// The nth _lread or _hread from now returns at most `keep` bytes (the file
// position moves only by what was returned); 0 disarms.
void cutFileReadShort(int nth, unsigned keep);
void setWindowsVersion(int major, int minor);  // GetVersion's answer; 3.10 by default
// Disarms every injected failure and restores the defaults.
void resetFaults();

// ---- what the platform saw

// Live global blocks and open files, for leak checks.
int liveGlobalBlocks();
int openFiles();

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};
std::vector<MessageBoxRecord> messageBoxes();
void clearMessageBoxes();

// Trace lines the platform wrote for refused handles and far pointers.
std::vector<std::string> traceLines();
void clearTrace();

// ---- headless runs

// In headless runs (the default) a message box writes "caption: text" to
// standard error and answers IDOK; quiet mode drops the standard error copy.
void setMessageBoxEcho(bool echo);

}  // namespace win16::testing

namespace win16::testing {

// ---- screen and automation (headless runs drive the modal loops from here)

void setScreenSize(int16_t width, int16_t height);  // 1024 x 768 by default
bool saveScreenshot(const std::string& path);        // the screen as a PNG file

// Called each time a modal loop (a dialog's or a message box's) has emptied its
// queue and painted, with the loop's window. The hook may click, press keys or
// close boxes; what it posts is handled before the hook is called again. With
// no hook, a headless message box is acknowledged as soon as it is idle, and a
// headless dialog that nothing can ever reach again ends as if Escape were pressed.
using IdleHook = std::function<void(HWND modalWindow)>;
void setIdleHook(IdleHook hook);  // an empty function removes it

// Input as a person would give it: a press and release of a mouse button
// (WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN) at a screen point, delivered
// to the window under it; a key (a VK_ code) to the window with the focus.
void clickAt(int16_t screenX, int16_t screenY, UINT buttonDownMessage = WM_LBUTTONDOWN);
void clickControl(HWND dialog, int16_t id, UINT buttonDownMessage = WM_LBUTTONDOWN);
void pressKey(WORD virtualKey);
// Presses OK in the topmost message box; false when none is open.
bool closeMessageBox();

// The virtual clock of headless runs, in milliseconds since start.
DWORD virtualTime();

}  // namespace win16::testing
