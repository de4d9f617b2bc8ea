// The backend's debug output: lines on standard error when SANE_DEBUG_QM5 is at
// least their level (1: failures and the module's boxes, 2: progress of a run).
#pragma once

#include <string>

namespace qm5sane {

void initDebug();  // reads SANE_DEBUG_QM5
void debug(int level, const std::string& text);

}  // namespace qm5sane
