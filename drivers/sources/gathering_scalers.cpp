#include "sources/gathering_scalers.h"

extern "C" {
#include <libavutil/cpu.h>
}

namespace drivers::sources {

// The flags are the process's: a context made meanwhile elsewhere may get
// the same choice, which changes its speed, not its pixels, since
// libswscale's scalers agree to the bit.
SwsContext* makeWithoutGathers(const std::function<SwsContext*()>& make) {
    const int flags = av_get_cpu_flags();
    if (!(flags & AV_CPU_FLAG_AVX2) || (flags & AV_CPU_FLAG_SLOW_GATHER)) return make();
    av_force_cpu_flags(flags | AV_CPU_FLAG_SLOW_GATHER);
    SwsContext* made = make();
    av_force_cpu_flags(flags);
    return made;
}

}  // namespace drivers::sources
