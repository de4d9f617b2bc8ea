#include "debug.h"

#include <cstdio>
#include <cstdlib>

namespace qm5sane {

namespace {

// Read at sane_init, or at the first line before it: a call made too early
// is also a refusal that says why.
int debugLevel = -1;

// libsane's sane_strstatus is not ours to call from inside a backend.
const char* statusName(SANE_Status status) {
    switch (status) {
    case SANE_STATUS_GOOD: return "SANE_STATUS_GOOD";
    case SANE_STATUS_UNSUPPORTED: return "SANE_STATUS_UNSUPPORTED";
    case SANE_STATUS_CANCELLED: return "SANE_STATUS_CANCELLED";
    case SANE_STATUS_DEVICE_BUSY: return "SANE_STATUS_DEVICE_BUSY";
    case SANE_STATUS_INVAL: return "SANE_STATUS_INVAL";
    case SANE_STATUS_EOF: return "SANE_STATUS_EOF";
    case SANE_STATUS_JAMMED: return "SANE_STATUS_JAMMED";
    case SANE_STATUS_NO_DOCS: return "SANE_STATUS_NO_DOCS";
    case SANE_STATUS_COVER_OPEN: return "SANE_STATUS_COVER_OPEN";
    case SANE_STATUS_IO_ERROR: return "SANE_STATUS_IO_ERROR";
    case SANE_STATUS_NO_MEM: return "SANE_STATUS_NO_MEM";
    case SANE_STATUS_ACCESS_DENIED: return "SANE_STATUS_ACCESS_DENIED";
    }
    return "an unknown status";
}

}  // namespace

void initDebug() {
    const char* value = std::getenv("SANE_DEBUG_QM5");
    debugLevel = value ? std::atoi(value) : 0;
}

void debug(int level, const std::string& text) {
    if (debugLevel < 0) initDebug();
    if (level <= debugLevel) std::fprintf(stderr, "[qm5] %s\n", text.c_str());
}

SANE_Status refuse(SANE_Status status, const std::string& why) {
    debug(1, why + ": " + statusName(status));
    return status;
}

}  // namespace qm5sane
