// General protection faults: what resolving an invalid far pointer or far
// procedure does.
//
// By default a fault prints "win16: general protection fault: ..." on standard
// error and aborts, as the original stopped the program. While a FaultTrap is
// alive on the faulting thread a fault throws GeneralProtectionFault instead, so
// that a host can refuse what a module handed it, and a test can watch the fault.
#pragma once

#include <string>

#include "win16/platform_api.h"

extern "C" {
// The calls behind FaultTrap: a count per thread of the traps alive on it.
WIN16_API void Win16EnterFaultTrap(void);
WIN16_API void Win16LeaveFaultTrap(void);
}

namespace win16 {

struct Fault {
    std::string what;  // e.g. "far pointer 0x00470010: selector not allocated"
};

struct GeneralProtectionFault {
    Fault fault;
};

class FaultTrap {
public:
    FaultTrap() { Win16EnterFaultTrap(); }
    ~FaultTrap() { Win16LeaveFaultTrap(); }
    FaultTrap(const FaultTrap&) = delete;
    FaultTrap& operator=(const FaultTrap&) = delete;
};

}  // namespace win16
