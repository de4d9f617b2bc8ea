#include "debug.h"

#include <cstdio>
#include <cstdlib>

namespace qm5sane {

namespace {
int debugLevel = 0;
}

void initDebug() {
    const char* value = std::getenv("SANE_DEBUG_QM5");
    debugLevel = value ? std::atoi(value) : 0;
}

void debug(int level, const std::string& text) {
    if (level <= debugLevel) std::fprintf(stderr, "[qm5] %s\n", text.c_str());
}

}  // namespace qm5sane
