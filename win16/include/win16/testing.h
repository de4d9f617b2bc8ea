// Fault injection and the records tests read. Only tests and fuzzers include it,
// and they link the tests' build of the platform (win16_internal), the one that
// can fail on purpose; the shipped library exports none of this. What hosts
// drive is in automation.h, which comes along.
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

// The platform calls a test can make fail, each answering as the call fails for
// real, with a trace line "...: failure injected by a test".
enum class FaultPoint {
    GlobalAlloc,   // 0
    GlobalLock,    // null
    OpenFile,      // opening a file: HFILE_ERROR, DOS error 31 (general failure)
    FileDelete,    // OpenFile with OF_DELETE: HFILE_ERROR, the file left as it is
    FileSeek,      // _llseek: HFILE_ERROR, the position unchanged
    FileClose,     // _lclose: HFILE_ERROR, the handle released all the same, as close(2) does
    FileWrite,     // _lwrite: HFILE_ERROR, nothing written (a full disk)
    TempFileName,  // GetTempFileName with unique number 0: 0 and an empty name, nothing made
    CreateWindow,  // 0 (dialogs and message boxes too)
    SetTimer,      // 0
    GdiObject,     // a new pen, brush, font, bitmap, region or DC: 0
    RegionMemory,  // a region operation runs out of memory, as pixman may: the region is broken, ERROR
    Count
};
enum class FaultRepeat {
    Once,        // the nth call fails, the calls after it succeed
    FromThenOn,  // the nth call and every one after it fail
};
// The nth call of `point` from now fails; 0 disarms.
void armFault(FaultPoint point, int nth, FaultRepeat repeat = FaultRepeat::Once);
// The calls of `point` since it was last armed (or since resetFaults), failed
// ones included: a sweep is done once a run makes fewer calls than the nth.
int faultPointCalls(FaultPoint point);
// The nth _lread or _hread from now returns at most `keep` bytes (the file
// position moves only by what was returned); 0 disarms.
void cutFileReadShort(int nth, unsigned keep);
// Disarms every injected failure and restores the defaults, the Windows version
// GetVersion reports included.
void resetFaults();

// ---- what the platform saw

// Live global blocks, open files, windows, timers and GDI objects (stock ones
// aside), for leak checks.
int liveGlobalBlocks();
int openFiles();
int liveWindows();
int liveTimers();
int liveGdiObjects();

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
