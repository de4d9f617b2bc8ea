// Fault injection and the records tests read. Only tests and fuzzers include it;
// what hosts drive is in automation.h, which comes along.
//
// None of this exists on the original platform: it is how tests make the
// platform misbehave on purpose and watch what a program did with it.
#pragma once

#include <string>
#include <vector>

#include "win16/automation.h"
#include "win16/faults.h"
#include "win16/windows.h"

namespace win16::testing {

// ---- injected failures (each counts calls from the moment it is set)

void failGlobalAlloc(int nth);  // the nth GlobalAlloc from now returns 0; 0 disarms
void failGlobalLock(int nth);   // the nth GlobalLock from now returns null; 0 disarms
// The nth _lread or _hread from now returns at most `keep` bytes (the file
// position moves only by what was returned); 0 disarms.
void cutFileReadShort(int nth, unsigned keep);
// Disarms every injected failure and restores the defaults, the Windows version
// GetVersion reports included.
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

}  // namespace win16::testing
