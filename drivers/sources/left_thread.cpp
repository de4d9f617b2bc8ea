#include "sources/left_thread.h"

#include <sched.h>
#include <unistd.h>

namespace drivers::sources {

pid_t currentThreadId() { return gettid(); }

void leaveToIdleTime(pid_t thread) {
    if (thread <= 0) return;
    sched_param none{};
    // Lowering a thread of one's own needs no privilege; a refusal leaves it as it ran.
    sched_setscheduler(thread, SCHED_IDLE, &none);
}

}  // namespace drivers::sources
