// The backend's debug output: lines on standard error when SANE_DEBUG_QM5 is at
// least their level (1: failures and the module's boxes, 2: progress of a run).
#pragma once

#include <sane/sane.h>

#include <string>

namespace qm5sane {

void initDebug();  // reads SANE_DEBUG_QM5
void debug(int level, const std::string& text);

// Every refusal says why at level 1, since a front end shows only the status.
SANE_Status refuse(SANE_Status status, const std::string& why);

}  // namespace qm5sane
