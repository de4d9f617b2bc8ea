// A scan that goes on beside the front end, on a thread of its own: the capture
// dialog waits there for a person while the front end keeps drawing its own
// window. Everything the scan does with the platform happens on this thread,
// from opening the desktop window to closing it; the front end's thread leaves
// the platform alone until the thread has ended. Signals are not delivered to
// the thread: they stay the front end's, on the threads it expects them on.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace qm5sane {

class ScanThread {
public:
    // The job says once whether the scan could begin (its window opened); a
    // job that returns without saying could not.
    using Began = std::function<void(bool)>;
    using Job = std::function<void(const Began&)>;

    // Starts `job` and returns what it said, once it has.
    bool start(Job job);
    ~ScanThread() { join(); }

    // True once the job has returned: the platform is free again.
    bool ended() const { return ended_.load(); }
    void join();

private:
    std::thread thread_;
    std::atomic<bool> ended_{false};
};

}  // namespace qm5sane
