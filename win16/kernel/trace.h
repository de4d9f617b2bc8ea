// Trace lines and faults: how the platform reports what it refused.
#pragma once

#include <string>

namespace win16 {

// Records a line for tests (testing::traceLines) and, when WIN16_TRACE is set in
// the environment, writes it to standard error.
void trace(std::string line);

// A general protection fault: a FaultTrap turns it into an exception, otherwise
// the process stops with the message.
[[noreturn]] void raiseFault(std::string what);

}  // namespace win16
