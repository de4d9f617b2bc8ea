/*
 * Answers GetTickCount and virtualTime from one source, tickCount, which asks the current display
 * back end on each call.
 */
#include "user/clock.h"

#include "display/backend.h"
#include "win16/testing.h"

namespace win16::user {

DWORD tickCount() { return win16::display::currentBackend().now(); }

}  // namespace win16::user

extern "C" DWORD GetTickCount(void) { return win16::user::tickCount(); }

namespace win16::testing {

DWORD virtualTime() { return win16::user::tickCount(); }

}  // namespace win16::testing
