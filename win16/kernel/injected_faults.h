// The failures that testing.h arms, as the platform's services consult them.
//
// Each query counts one call of its service; it answers true (or a limit) on the
// call the test named and disarms itself there. The tests' build answers from
// fault_injection.cpp; the shipped library from no_fault_injection.cpp, never.
#pragma once

#include <atomic>
#include <optional>

#include "win16/testing.h"

namespace win16::kernel {

// Counts one call of the point; true when this one is to fail. The caller
// answers as the call fails and writes the trace line through traceInjectedFailure.
bool injectedFailure(win16::testing::FaultPoint point);
void traceInjectedFailure(const char* caller);
// Whether a short read is armed: every read asks, almost never with one armed,
// and the answer then needs neither a call nor a lock.
extern std::atomic<bool> fileReadCutArmed;
std::optional<unsigned> armedReadLimit();
// The most bytes this _lread or _hread may return, when a short read is due.
inline std::optional<unsigned> injectedReadLimit() {
    if (!fileReadCutArmed.load(std::memory_order_acquire)) return std::nullopt;
    return armedReadLimit();
}

// GetVersion's default answer again (testing::resetFaults).
void restoreDefaultVersion();

}  // namespace win16::kernel
