/*
 * Runs a job on its own thread with signals blocked, and holds the caller until the job says
 * whether it began.
 */
#include "scan_thread.h"

#include <signal.h>

#include <future>
#include <memory>

namespace qm5sane {

// Meant for one start per object: ended_ is never reset, and assigning over a thread still
// joinable would terminate the process.
bool ScanThread::start(Job job) {
    auto began = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = began->get_future();
    // The new thread inherits the mask in force when it is made.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        thread_ = std::thread([this, job = std::move(job), began] {
            bool said = false;
            job([&](bool ok) {
                // A promise takes one value; setting it again would throw.
                if (said) return;
                said = true;
                began->set_value(ok);
            });
            if (!said) began->set_value(false);
            ended_.store(true);
        });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return answer.get();
}

void ScanThread::join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace qm5sane
