/*
 * Runs a virtual clock that a wait moves straight to its deadline, without sleeping.
 */
#include "display/headless_backend.h"

namespace win16::display {

bool HeadlessBackend::waitForInput(std::optional<DWORD> deadline, InputSink&) {
    if (!deadline) return false;
    catchUp(*deadline);
    return true;
}

void HeadlessBackend::catchUp(DWORD time) {
    // From 0xFFFFFFF0 to 0x10 the difference is +32, so the clock advances across the wrap.
    if (int32_t(time - now_) > 0) now_ = time;
}

}  // namespace win16::display
