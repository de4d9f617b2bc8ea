// Threads the drivers may leave running: an FFmpeg call that never returns
// keeps its thread busy for as long as the process lives, so a thread given up
// on is moved to the scheduler's idle class, where it takes only time that no
// other thread of the machine wants.
#pragma once

#include <sys/types.h>

namespace drivers::sources {

// The calling thread's id, for leaveToIdleTime.
pid_t currentThreadId();
void leaveToIdleTime(pid_t thread);

}  // namespace drivers::sources
