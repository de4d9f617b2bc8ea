// Trace lines and general protection faults.
//
// A fault stops the process, as the original did, unless a FaultTrap lives on
// the faulting thread: then it is thrown, so a test sees it and carries on. The
// trap depth is per thread, so a trap set by a test never turns a fault on some
// other thread (a driver's) into an exception nobody is there to catch.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "kernel/trace.h"
#include "win16/faults.h"
#include "win16/testing.h"

namespace {

// Long headless runs may refuse many handles; the oldest lines go first.
constexpr size_t kTraceLinesKept = 4096;

struct TraceLog {
    std::mutex lock;
    std::deque<std::string> lines;
    bool echo = std::getenv("WIN16_TRACE") != nullptr;
};

TraceLog& traceLog() {
    static TraceLog instance;
    return instance;
}

thread_local int trapDepth = 0;

}  // namespace

namespace win16 {

void trace(std::string line) {
    TraceLog& log = traceLog();
    std::lock_guard guard(log.lock);
    if (log.echo) std::fprintf(stderr, "win16: %s\n", line.c_str());
    if (log.lines.size() == kTraceLinesKept) log.lines.pop_front();
    log.lines.push_back(std::move(line));
}

void raiseFault(std::string what) {
    trace("general protection fault: " + what);
    if (trapDepth > 0) throw GeneralProtectionFault{Fault{std::move(what)}};
    std::fprintf(stderr, "win16: general protection fault: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}


namespace testing {

std::vector<std::string> traceLines() {
    TraceLog& log = traceLog();
    std::lock_guard guard(log.lock);
    return {log.lines.begin(), log.lines.end()};
}

void clearTrace() {
    TraceLog& log = traceLog();
    std::lock_guard guard(log.lock);
    log.lines.clear();
}

}  // namespace testing
}  // namespace win16

extern "C" void Win16EnterFaultTrap(void) { ++trapDepth; }
extern "C" void Win16LeaveFaultTrap(void) { --trapDepth; }
