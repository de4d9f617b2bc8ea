// The fixed description of the image the module delivers.
#pragma once

#include "qm5/plugin_interface.h"

// Writes mode, depth, planes and the row layout into the record. Only rowBytes
// depends on anything (the width), so it may be called again whenever that changes.
void DescribeImage(FarPtr<AcquireRecord> record);
