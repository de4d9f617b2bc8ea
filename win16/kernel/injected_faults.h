// The failures that testing.h arms, as the KERNEL services consult them.
//
// Each query counts one call of its service; it answers true (or a limit) on the
// call the test named and disarms itself there.
#pragma once

#include <optional>

namespace win16::kernel {

bool injectedGlobalAllocFailure();
bool injectedGlobalLockFailure();
// The most bytes this _lread or _hread may return, when a short read is due.
std::optional<unsigned> injectedReadLimit();

// GetVersion's default answer again (testing::resetFaults).
void restoreDefaultVersion();

}  // namespace win16::kernel
