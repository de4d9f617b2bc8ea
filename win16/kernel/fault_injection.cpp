// The failures tests inject (testing.h), as the platform's services consult
// them. Linked into the tests' build of the platform only: the shipped library
// has no_fault_injection.cpp in its place, and nothing there can be armed.
#include <array>
#include <atomic>
#include <mutex>

#include "kernel/injected_faults.h"
#include "kernel/trace.h"
#include "qm5/fault_countdown.h"
#include "win16/testing.h"

namespace {

struct Injections {
    std::mutex lock;
    std::array<qm5::testing::FaultCountdown, size_t(win16::testing::FaultPoint::Count)> points;
    qm5::testing::FaultCountdown fileRead;
    unsigned fileReadKeep = 0;
};

Injections& injections() {
    static Injections instance;
    return instance;
}

}  // namespace

namespace win16 {
namespace kernel {

bool injectedFailure(win16::testing::FaultPoint point) {
    std::lock_guard guard(injections().lock);
    return injections().points[size_t(point)].fires();
}

void traceInjectedFailure(const char* caller) { trace(std::string(caller) + ": failure injected by a test"); }

// Whether fileRead counts down; written under the injections' lock.
constinit std::atomic<bool> fileReadCutArmed{false};

std::optional<unsigned> armedReadLimit() {
    std::lock_guard guard(injections().lock);
    const bool cut = injections().fileRead.fires();
    fileReadCutArmed.store(injections().fileRead.armed(), std::memory_order_release);
    if (!cut) return std::nullopt;
    return injections().fileReadKeep;
}

}  // namespace kernel

namespace testing {

void armFault(FaultPoint point, int nth, FaultRepeat repeat) {
    std::lock_guard guard(injections().lock);
    injections().points[size_t(point)].arm(nth, repeat == FaultRepeat::FromThenOn);
}

int faultPointCalls(FaultPoint point) {
    std::lock_guard guard(injections().lock);
    return injections().points[size_t(point)].calls();
}

void cutFileReadShort(int nth, unsigned keep) {
    std::lock_guard guard(injections().lock);
    injections().fileRead.arm(nth, false);
    injections().fileReadKeep = keep;
    kernel::fileReadCutArmed.store(nth > 0, std::memory_order_release);
}

void resetFaults() {
    {
        std::lock_guard guard(injections().lock);
        injections().points.fill(qm5::testing::FaultCountdown{});
        injections().fileRead = qm5::testing::FaultCountdown{};
        injections().fileReadKeep = 0;
        kernel::fileReadCutArmed.store(false, std::memory_order_release);
    }
    kernel::restoreDefaultVersion();
}

}  // namespace testing
}  // namespace win16
