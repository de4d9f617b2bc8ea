// The shipped library's answer to every injected-failure query: none. Tests
// link fault_injection.cpp in its place.
#include "kernel/injected_faults.h"

namespace win16::kernel {

bool injectedFailure(win16::testing::FaultPoint) { return false; }
void traceInjectedFailure(const char*) {}
constinit std::atomic<bool> fileReadCutArmed{false};
std::optional<unsigned> armedReadLimit() { return std::nullopt; }

}  // namespace win16::kernel
