// The failures that testing.h arms, as the KERNEL services consult them.
//
// Each query counts one call of its service; it answers true (or a limit) on the
// call the test named and disarms itself there.
#pragma once

#include <optional>

#include "win16/testing.h"

namespace win16::kernel {

// Counts one call of the point; true when this one is to fail. The caller
// answers as the call fails and writes the trace line through traceInjectedFailure.
bool injectedFailure(win16::testing::FaultPoint point);
void traceInjectedFailure(const char* caller);
// The most bytes this _lread or _hread may return, when a short read is due.
std::optional<unsigned> injectedReadLimit();

// GetVersion's default answer again (testing::resetFaults).
void restoreDefaultVersion();

}  // namespace win16::kernel
