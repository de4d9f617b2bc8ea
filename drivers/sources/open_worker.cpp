#include "sources/open_worker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "sources/left_thread.h"
#include "qm5/quoted_name.h"

namespace drivers::sources {
namespace {

using Clock = SourceWaiting::Clock;

// How often the opening side asks the host whether to give up.
constexpr auto kHostAskedEvery = std::chrono::milliseconds(10);

// Shared by the opening side and the worker; the worker's copy keeps it alive
// after the opening side has left. Invariant: `decoder`, `first` and `why` are
// the worker's until `finished`, then whoever takes them under the lock.
struct Attempt {
    VideoRequest request;
    Clock::time_point deadline;
    std::atomic<bool> abandoned{false};
    std::atomic<pid_t> thread{0};
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    FramePtr first;
    std::unique_ptr<VideoDecoder> decoder;
    std::string why;
    std::vector<std::string> notes;
};

void runAttempt(const std::shared_ptr<Attempt>& attempt) {
    attempt->thread = currentThreadId();
    // Given up on before its id was there to be told.
    if (attempt->abandoned) leaveToIdleTime(attempt->thread);
    std::string why;
    std::vector<std::string> notes;
    std::unique_ptr<VideoDecoder> decoder;
    try {
        decoder = VideoDecoder::open(attempt->request, attempt->deadline, attempt->abandoned, attempt->first.get(), &why,
                                     &notes);
    } catch (const std::bad_alloc&) {
        why = qm5::quotedName(attempt->request.source) + ": not enough memory for its frames";
    } catch (const std::exception& error) {
        // Nothing may leave a thread that nobody joins.
        why = qm5::quotedName(attempt->request.source) + ": " + error.what();
    }
    std::lock_guard<std::mutex> lock(attempt->mutex);
    attempt->decoder = std::move(decoder);
    attempt->why = std::move(why);
    attempt->notes = std::move(notes);
    attempt->finished = true;
    attempt->ended.notify_all();
}

}  // namespace

std::string lateReason(const VideoRequest& request) {
    return "no frame came within " + std::to_string(std::max(1, request.timeoutSeconds)) + " s";
}

std::unique_ptr<VideoDecoder> openWithin(const VideoRequest& request, SourceWaiting& waiting, FramePtr& first,
                                         std::string* why, std::vector<std::string>* notes) {
    const Clock::time_point start = Clock::now();
    struct Spend {
        SourceWaiting& waiting;
        Clock::time_point start;
        ~Spend() { waiting.spend(Clock::now() - start); }
    } spend{waiting, start};
    const Clock::time_point deadline = waiting.deadlineFor(std::chrono::seconds(std::max(1, request.timeoutSeconds)));
    // A budget that earlier opens used up, or a host that gave up during them, starts no worker.
    if (waiting.abandoned()) return *why = qm5::quotedName(request.source) + ": " + kGivenUp, nullptr;
    if (deadline <= start) return *why = qm5::quotedName(request.source) + ": " + lateReason(request), nullptr;

    auto attempt = std::make_shared<Attempt>();
    attempt->request = request;
    attempt->deadline = deadline;
    attempt->first = allocateFrame();
    std::thread([attempt] { runAttempt(attempt); }).detach();

    std::unique_lock<std::mutex> lock(attempt->mutex);
    const char* gaveUp = nullptr;
    while (!attempt->finished) {
        Clock::time_point now = Clock::now();
        if (waiting.abandoned()) gaveUp = kGivenUp;
        else if (now >= deadline) gaveUp = "";
        if (gaveUp) break;
        attempt->ended.wait_until(lock, std::min(deadline, now + kHostAskedEvery));
    }
    if (gaveUp) {
        attempt->abandoned = true;
        leaveToIdleTime(attempt->thread);
        *why = qm5::quotedName(request.source) + ": " + (*gaveUp ? std::string(gaveUp) : lateReason(request));
        return nullptr;
    }
    notes->insert(notes->end(), attempt->notes.begin(), attempt->notes.end());
    if (!attempt->decoder) {
        *why = std::move(attempt->why);
        return nullptr;
    }
    first = std::move(attempt->first);
    return std::move(attempt->decoder);
}

}  // namespace drivers::sources
