// The one entry point the host calls, and the steps of a call.
#pragma once

#include "qm5/plugin_interface.h"

extern "C" {
EntryPointProc ENTRYPOINT1;
}

// Records the parameter block, runs the selector's action and hands its result to
// the host. The slot comes along as the host passed it; the dispatch leaves it alone.
void DispatchCall(int16_t selector, FarPtr<void> parameterBlock, FarPtr<LONG> dataSlot,
                  FarPtr<int16_t> result);

// Clears the first 20 bytes of moduleData.persistent and empties tempFileName;
// the rest of the name's bytes keep what they held.
void ResetPersistentBlock(void);
