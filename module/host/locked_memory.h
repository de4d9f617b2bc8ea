// Movable global blocks that stay locked for as long as they are held. The far
// pointer is the only record of such a block: FreeLocked finds the handle again
// from its selector.
#pragma once

#include "win16/windows.h"

// A movable block of `bytes` bytes, locked; null when it cannot be allocated or
// locked (a block that cannot be locked is freed again).
FarPtr<void> AllocLocked(DWORD bytes);

// Unlocks and frees the block a far pointer from AllocLocked points into. A null
// pointer, or one whose selector belongs to no block, is left alone.
void FreeLocked(FarPtr<void> block);
