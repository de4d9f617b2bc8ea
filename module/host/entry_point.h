// The one entry point the host calls, and the steps of a call.
#pragma once

#include "qm5/plugin_interface.h"

extern "C" {
EntryPointProc ENTRYPOINT1;
}

// Records the parameter block, runs the selector's action and hands its result to
// the host.
void DispatchCall(int16_t selector, FarPtr<void> parameterBlock, FarPtr<int16_t> result);

// Clears the first 20 bytes of moduleData.persistent: rowsDelivered, fileHandle,
// rowBuffer, paletteBuffer and fileRowStride. tempFileName is left as it is.
void ClearAcquisitionFields(void);

// ClearAcquisitionFields, and tempFileName emptied; the rest of the name's bytes
// keep what they held.
void ResetPersistentBlock(void);
