// Fault injection, records and configuration for tests and headless hosts.
//
// None of this exists on the original platform: it is how tests and hosts make
// the platform misbehave on purpose and watch what a program did with it.
#pragma once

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
