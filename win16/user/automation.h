// The automation hook as the modal loop sees it.
#pragma once

#include "win16/windows.h"

namespace win16::user {

// Calls the idle hook with the modal loop's window; false when no hook is set.
bool runIdleHook(HWND modalWindow);

}  // namespace win16::user
