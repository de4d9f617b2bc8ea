#include "sources/kept_sources.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace drivers::sources {
namespace {

using Clock = std::chrono::steady_clock;

// A file as it is on the disk now: a file replaced or written to since an
// open is another source, whatever its name.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;

    static FileStamp of(const std::string& source, SourceTrust::NamedBy namedBy) {
        FileStamp stamp;
        const SourceText named = classifySourceToOpen(source, namedBy);
        struct stat info;
        if (named.kind != SourceTextKind::File || ::stat(named.path.c_str(), &info) != 0) return stamp;
        stamp.device = info.st_dev, stamp.inode = info.st_ino, stamp.size = info.st_size;
        stamp.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        return stamp;
    }
    bool operator==(const FileStamp&) const = default;
};

// The V4L2 node a camera's source names, whatever the name (a by-id link, the
// node itself); 0 for any other source.
dev_t cameraNode(const std::string& source, SourceTrust::NamedBy namedBy) {
    const SourceText named = classifySourceToOpen(source, namedBy);
    const std::string path = named.kind == SourceTextKind::DeviceNode                               ? named.path
                             : named.kind == SourceTextKind::CaptureDevice && named.format == "v4l2" ? named.name
                                                                                                     : "";
    struct stat info;
    if (path.empty() || !isVideoDeviceNode(path) || ::stat(path.c_str(), &info) != 0) return 0;
    return info.st_rdev;
}

// What makes two opens the same source: all that changes what it delivers.
// The skip, the timeout and the keep-open time do not, and where a file's
// clock starts is for the kept source to judge (ReusableSource::reuseFor).
struct SourceKey {
    std::string source;
    FileStamp file;
    int boardWidth, boardHeight;
    bool standardSize, loop;
    int framesPerSecond;
    SourceTrust::NamedBy namedBy;
    std::vector<std::string> folders, schemes;
    std::vector<cameras::ControlSetting> controls;
    std::string captureFormat;
    int captureWidth, captureHeight;
    double captureRate;
    dev_t camera;  // the camera a V4L2 source names now, 0 for others: a link moved to another is another source

    SourceKey(const VideoRequest& r, int fps)
        : source(r.source), file(FileStamp::of(r.source, r.trust.namedBy)), boardWidth(r.boardWidth), boardHeight(r.boardHeight), standardSize(r.standardSize),
          loop(r.loop), framesPerSecond(fps), namedBy(r.trust.namedBy),
          folders(r.trust.folders), schemes(r.trust.schemes), controls(r.controls), captureFormat(r.captureFormat),
          captureWidth(r.captureWidth), captureHeight(r.captureHeight), captureRate(r.captureRate),
          camera(cameraNode(r.source, r.trust.namedBy)) {}
    bool operator==(const SourceKey&) const = default;
};

struct Kept {
    SourceKey key;
    std::unique_ptr<ReusableSource> source;
    Clock::duration keepFor;
    bool shown = true;  // a device shows it
    Clock::time_point until{};
};

// Invariant: every entry is either shown by exactly one lease or waits for
// its `until` (kHeld while a hold lasts); `reaping` while the reaper thread
// runs, and it runs while any entry waits for a deadline.
class Keeper {
public:
    ~Keeper() {
        if (reaper_.joinable()) reaper_.join();
    }

    // At the process's end: nothing is kept any more, and what is kept now ends.
    void close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        releaseUnused();
    }

    std::shared_ptr<Kept> take(const VideoRequest& request, int fps) {
        SourceKey key(request, fps);
        std::vector<std::unique_ptr<ReusableSource>> stale;
        std::shared_ptr<Kept> found;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = kept_.begin(); it != kept_.end() && !found;) {
                Kept& kept = **it;
                // A camera streams to one reader: kept under another name or
                // other settings, it would answer this open busy, so it goes.
                if (!kept.shown && !(kept.key == key) && key.camera != 0 && kept.key.camera == key.camera) {
                    stale.push_back(std::move(kept.source));
                    it = kept_.erase(it);
                    continue;
                }
                if (kept.shown || !(kept.key == key)) {
                    ++it;
                    continue;
                }
                if (!kept.source->reuseFor(request)) {
                    stale.push_back(std::move(kept.source));
                    it = kept_.erase(it);
                    continue;
                }
                kept.shown = true;
                kept.keepFor = keepTime(request);
                found = *it;
            }
        }
        return found;  // `stale` ends here, outside the lock
    }

    std::shared_ptr<Kept> add(std::unique_ptr<ReusableSource> source, const VideoRequest& request, int fps) {
        auto kept = std::make_shared<Kept>(Kept{SourceKey(request, fps), std::move(source), keepTime(request)});
        std::lock_guard<std::mutex> lock(mutex_);
        kept_.push_back(kept);
        return kept;
    }

    // The lease of `kept` has ended.
    void release(const std::shared_ptr<Kept>& kept) {
        std::unique_ptr<ReusableSource> ended;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            kept->shown = false;
            if (held_ && !closed_) {
                kept->until = kHeld;
                return;
            }
            kept->until = Clock::now() + kept->keepFor;
            if (closed_ || kept->keepFor <= Clock::duration::zero()) {
                ended = std::move(kept->source);
                kept_.remove(kept);
            } else {
                reapLocked();
            }
        }
    }

    // While held, a source released waits for the hold's end, not its keep-open
    // time; at the end each waits its keep-open time from then.
    void hold(bool on) {
        std::vector<std::unique_ptr<ReusableSource>> ended;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = on;
            if (on) return;
            const Clock::time_point now = Clock::now();
            bool waiting = false;
            for (auto it = kept_.begin(); it != kept_.end();) {
                Kept& kept = **it;
                if (kept.shown || kept.until != kHeld) {
                    ++it;
                    continue;
                }
                if (closed_ || kept.keepFor <= Clock::duration::zero()) {
                    ended.push_back(std::move(kept.source));
                    it = kept_.erase(it);
                    continue;
                }
                kept.until = now + kept.keepFor;
                waiting = true;
                ++it;
            }
            if (waiting) reapLocked();
        }
    }

    void releaseUnused() {
        std::vector<std::unique_ptr<ReusableSource>> ended;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = kept_.begin(); it != kept_.end();) {
                if ((*it)->shown) {
                    ++it;
                    continue;
                }
                ended.push_back(std::move((*it)->source));
                it = kept_.erase(it);
            }
            changed_.notify_all();
        }
        ended.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        // With nothing left waiting the reaper leaves at once.
        if (reaper_.joinable()) {
            std::thread leaving = std::move(reaper_);
            mutex_.unlock();
            leaving.join();
            mutex_.lock();
        }
    }

private:
    // The `until` of a source released while held: no deadline the reaper waits for.
    static constexpr Clock::time_point kHeld = Clock::time_point::max();

    // Under the lock: the reaper sees the deadlines as they are now.
    void reapLocked() {
        if (reaping_) {
            changed_.notify_all();
            return;
        }
        // The reaper before has ended, or is leaving without the lock.
        if (reaper_.joinable()) reaper_.join();
        reaping_ = true;
        reaper_ = std::thread([this] { reap(); });
    }

    static Clock::duration keepTime(const VideoRequest& request) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(request.keepOpenSeconds));
    }

    void reap() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            Clock::time_point now = Clock::now(), next = Clock::time_point::max();
            std::vector<std::unique_ptr<ReusableSource>> ended;
            bool waiting = false;
            for (auto it = kept_.begin(); it != kept_.end();) {
                Kept& kept = **it;
                if (!kept.shown && kept.until <= now) {
                    ended.push_back(std::move(kept.source));
                    it = kept_.erase(it);
                    continue;
                }
                if (!kept.shown && kept.until != kHeld) waiting = true, next = std::min(next, kept.until);
                ++it;
            }
            if (!ended.empty()) {
                // Ending a live source waits a moment for its thread: not under the lock.
                lock.unlock();
                ended.clear();
                lock.lock();
                continue;
            }
            if (!waiting) break;
            changed_.wait_until(lock, next);
        }
        reaping_ = false;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<std::shared_ptr<Kept>> kept_;
    std::thread reaper_;
    bool reaping_ = false;
    bool closed_ = false;
    bool held_ = false;
};

// Ends the kept sources at the process's end, whatever a host did not release.
struct KeeperAtExit {
    std::shared_ptr<Keeper> keeper = std::make_shared<Keeper>();
    ~KeeperAtExit() { keeper->close(); }
};

std::shared_ptr<Keeper> keeper() {
    static KeeperAtExit atExit;
    return atExit.keeper;
}

// A device's hold on a kept source: the source's own calls, and its release at the end.
class Lease final : public FrameSource {
public:
    Lease(std::shared_ptr<Keeper> keeper, std::shared_ptr<Kept> kept)
        : keeper_(std::move(keeper)), kept_(std::move(kept)), source_(*kept_->source) {}
    ~Lease() override { keeper_->release(kept_); }

    int width() const override { return source_.width(); }
    int height() const override { return source_.height(); }
    int framesPerSecond() const override { return source_.framesPerSecond(); }
    void render(uint32_t frame, std::span<uint8_t> rows) const override { source_.render(frame, rows); }
    Delivery deliver(uint32_t tick, std::span<uint8_t> rows) override { return source_.deliver(tick, rows); }
    void waitForFrame(std::chrono::steady_clock::time_point until) override { source_.waitForFrame(until); }
    std::span<const uint8_t> picture() const override { return source_.picture(); }
    void previewAt(int width, int height) override { source_.previewAt(width, height); }
    std::span<const uint8_t> preview(int width, int height) const override { return source_.preview(width, height); }
    void finishRows(std::span<uint8_t> rows) override { source_.finishRows(rows); }
    std::optional<RECT> changeBetween(uint32_t shown, uint32_t next) const override {
        return source_.changeBetween(shown, next);
    }
    std::string failure() const override { return source_.failure(); }
    VideoMode mode() const override { return source_.mode(); }

private:
    std::shared_ptr<Keeper> keeper_;
    std::shared_ptr<Kept> kept_;
    ReusableSource& source_;
};

}  // namespace

std::unique_ptr<FrameSource> takeKeptSource(const VideoRequest& request, int framesPerSecond) {
    std::shared_ptr<Keeper> k = keeper();
    if (!k) return nullptr;
    std::shared_ptr<Kept> kept = k->take(request, framesPerSecond);
    if (!kept) return nullptr;
    return std::make_unique<Lease>(std::move(k), std::move(kept));
}

std::unique_ptr<FrameSource> keepAfterUse(std::unique_ptr<ReusableSource> source, const VideoRequest& request,
                                          int framesPerSecond) {
    std::shared_ptr<Keeper> k = keeper();
    if (!k) return source;
    std::shared_ptr<Kept> kept = k->add(std::move(source), request, framesPerSecond);
    return std::make_unique<Lease>(std::move(k), std::move(kept));
}

void releaseUnusedSources() {
    if (std::shared_ptr<Keeper> k = keeper()) k->releaseUnused();
}

void holdKeptSources(bool held) {
    if (std::shared_ptr<Keeper> k = keeper()) k->hold(held);
}

}  // namespace drivers::sources
