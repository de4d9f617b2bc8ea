// Trace lines, general protection faults and the failures tests can inject.
//
// A fault stops the process, as the original did, unless a FaultTrap lives on
// the faulting thread: then it is thrown, so a test sees it and carries on. The
// trap depth is per thread, so a trap set by a test never turns a fault on some
// other thread (a driver's) into an exception nobody is there to catch.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "kernel/injected_faults.h"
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

// Each countdown is the number of calls left until the injected failure; 0 is
// disarmed. A failure fires once and disarms itself, unless it repeats.
struct Injection {
    int countdown = 0;
    bool repeat = false;
    bool firing = false;
    int calls = 0;
};

struct Injections {
    std::mutex lock;
    std::array<Injection, size_t(win16::testing::FaultPoint::Count)> points;
    int fileRead = 0;
    unsigned fileReadKeep = 0;
};

Injections& injections() {
    static Injections instance;
    return instance;
}

bool countDown(int& counter) {
    if (counter <= 0) return false;
    return --counter == 0;
}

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

namespace kernel {

bool injectedFailure(win16::testing::FaultPoint point) {
    std::lock_guard guard(injections().lock);
    Injection& injection = injections().points[size_t(point)];
    ++injection.calls;
    if (injection.firing) return true;
    if (!countDown(injection.countdown)) return false;
    injection.firing = injection.repeat;
    return true;
}

void traceInjectedFailure(const char* caller) { trace(std::string(caller) + ": failure injected by a test"); }

// Whether fileRead counts down; written under the injections' lock.
constinit std::atomic<bool> fileReadCutArmed{false};

std::optional<unsigned> armedReadLimit() {
    std::lock_guard guard(injections().lock);
    if (!countDown(injections().fileRead)) return std::nullopt;
    fileReadCutArmed.store(injections().fileRead > 0, std::memory_order_release);
    return injections().fileReadKeep;
}

}  // namespace kernel

FaultTrap::FaultTrap() { ++trapDepth; }
FaultTrap::~FaultTrap() { --trapDepth; }

namespace testing {

void armFault(FaultPoint point, int nth, FaultRepeat repeat) {
    std::lock_guard guard(injections().lock);
    injections().points[size_t(point)] = Injection{nth, repeat == FaultRepeat::FromThenOn, false, 0};
}

int faultPointCalls(FaultPoint point) {
    std::lock_guard guard(injections().lock);
    return injections().points[size_t(point)].calls;
}

void cutFileReadShort(int nth, unsigned keep) {
    std::lock_guard guard(injections().lock);
    injections().fileRead = nth;
    injections().fileReadKeep = keep;
    kernel::fileReadCutArmed.store(nth > 0, std::memory_order_release);
}

void resetFaults() {
    {
        std::lock_guard guard(injections().lock);
        injections().points.fill(Injection{});
        injections().fileRead = 0;
        injections().fileReadKeep = 0;
        kernel::fileReadCutArmed.store(false, std::memory_order_release);
    }
    kernel::restoreDefaultVersion();
}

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
