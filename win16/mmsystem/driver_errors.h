// The texts drivers give for their own error codes, kept per thread for
// mciGetErrorString.
#pragma once

#include <string>

#include "win16/windows.h"

namespace win16::mci {

// One command as mciSendString sends it: the driver's text for its answer
// becomes the thread's, replacing the one of the command before. A command a
// driver sends while it answers another has a scope of its own, which gives
// the outer command back what it had.
class DriverErrorScope {
public:
    DriverErrorScope();
    ~DriverErrorScope();
    DriverErrorScope(const DriverErrorScope&) = delete;
    DriverErrorScope& operator=(const DriverErrorScope&) = delete;
    // The command answered `result`.
    void answered(DWORD result);

private:
    DWORD outerCode_;
    std::string outerText_;
};

// True with the text the driver gave for `code` in the thread's last answer.
bool driverErrorText(DWORD code, std::string& text);

}  // namespace win16::mci
