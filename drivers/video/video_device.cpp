#include "video/video_device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "sources/source_kind.h"
#include "sources/still_image.h"
#include "sources/test_pattern.h"
#include "sources/slowed_source.h"
#include "qm5/quoted_name.h"
#include "qm5/zeroed_bytes.h"
#include "sources/video_source.h"
#include "video/frame_file.h"
#include "video/frame_scaling.h"
#include "video/misbehaviour.h"
#include "video/open_failure_text.h"
#include "video/camera_options.h"
#include "video/option_number.h"
#include "video/video_window.h"
#include "win16/mmsystem.h"

namespace drivers::video {
namespace {

using win16::mci::Command;
using win16::mci::isKeyword;

constexpr UINT kFrameTimer = 1;

// The board's own code for an open its source failed, whose text names the
// source and the reason. Not MCIERR_HARDWARE, whose text blames the board, nor
// a code that tells a program the driver is missing (263, 266), which would
// send it to another device.
constexpr DWORD kSourceCannotBeOpened = MCIERR_CUSTOM_DRIVER_BASE;

class VideoDevice;
// Those open now, for awaitVideoFrames; on the host's thread only.
std::vector<VideoDevice*> openDevices;

// What a device waits for its source's frames with: how its settings named the source and bound the wait.
struct FrameWaiting {
    std::string source;
    int timeoutSeconds = 5;
};

// Invariant: current_ is 0 or one of child_ and popup_, and only current_ has
// the frame timer; a handle is cleared the moment its window is destroyed.
class VideoDevice final : public win16::mci::Device, private VideoWindowOwner {
public:
    VideoDevice(const VideoProfile& profile, std::unique_ptr<sources::FrameSource> source, Misbehaviour misbehaviour,
                FrameWaiting waiting)
        : profile_(profile), source_(std::move(source)), misbehaviour_(std::move(misbehaviour)),
          waiting_(std::move(waiting)), rows_(source_->frameBytes()) {
        openDevices.push_back(this);
        info_.biSize = sizeof info_;
        info_.biWidth = source_->width();
        info_.biHeight = source_->height();
        info_.biPlanes = 1;
        info_.biBitCount = 24;
        info_.biCompression = BI_RGB;
    }

    ~VideoDevice() override {
        std::erase(openDevices, this);
        HWND child = child_, popup = popup_;
        if (child) DestroyWindow(child);
        if (popup) DestroyWindow(popup);
    }

    // False when the window cannot be made.
    bool showIn(HWND parent) {
        if (parent) {
            child_ = createVideoWindow(*this, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, int16_t(width()),
                                       int16_t(height()), parent);
            if (!child_) return false;
            attach(child_);
            return true;
        }
        return ensureWindow() != 0;
    }

    DWORD command(const Command& command, std::string& reply) override {
        if (DWORD failure = misbehaviour_.before(command)) return failure;
        try {
            return misbehaviour_.after(command, carryOut(command, reply));
        } catch (const std::bad_alloc&) {
            return command.verb == "save" ? kDibNoMemory : DWORD(MCIERR_OUT_OF_MEMORY);
        }
    }

    // Whether a save now finds a frame, waiting up to `atMost` for a source
    // decoded at its own pace, within what the acquisition's budget has left.
    VideoFrames awaitFrame(std::chrono::milliseconds atMost) {
        using Clock = sources::SourceWaiting::Clock;
        if (gaveUp_) return VideoFrames::GivenUp;
        refresh();
        if (hasFrame_) return VideoFrames::Ready;
        sources::SourceWaiting* acquisition = sources::acquisitionWaiting();
        sources::SourceWaiting& waiting = acquisition ? *acquisition : ownWaiting_;
        const Clock::time_point deadline = waiting.deadlineFor(std::chrono::seconds(waiting_.timeoutSeconds));
        // After the deadline, which is now itself once the budget is spent.
        const Clock::time_point start = Clock::now();
        if (waiting.abandoned() || deadline <= start) {
            if (!waiting.abandoned())
                refuseSettings(profile_, qm5::quotedName(waiting_.source) + ": no frame came within " +
                                             std::to_string(waiting_.timeoutSeconds) + " s");
            gaveUp_ = true;
            return VideoFrames::GivenUp;
        }
        source_->waitForFrame(std::min(deadline, start + atMost));
        waiting.spend(Clock::now() - start);
        fetchedTick_ = -1;
        refresh();
        return hasFrame_ ? VideoFrames::Ready : VideoFrames::Awaited;
    }

private:
    int width() const { return source_->width(); }
    int height() const { return source_->height(); }

    DWORD carryOut(const Command& command, std::string& reply) {
        const std::vector<std::string>& w = command.words;
        auto are = [&](std::initializer_list<const char*> keywords) {
            if (w.size() != keywords.size()) return false;
            size_t i = 0;
            for (const char* k : keywords)
                if (!isKeyword(w[i++], k)) return false;
            return true;
        };
        if (command.verb == "where") {
            if (w.empty()) return MCIERR_MISSING_PARAMETER;
            if (!are({"video"})) return MCIERR_UNRECOGNIZED_KEYWORD;
            reply = "0 0 " + std::to_string(width()) + " " + std::to_string(height());
            return 0;
        }
        if (command.verb == "info") {
            // What the source delivers, before the board scales it: a camera's answer to what it was asked.
            if (w.empty()) return MCIERR_MISSING_PARAMETER;
            if (!are({"video"})) return MCIERR_UNRECOGNIZED_KEYWORD;
            reply = describeMode(source_->mode());
            return 0;
        }
        if (command.verb == "status") {
            if (w.empty()) return MCIERR_MISSING_PARAMETER;
            if (!are({"window", "handle"})) return MCIERR_UNRECOGNIZED_KEYWORD;
            HWND window = ensureWindow();
            if (!window) return MCIERR_OUT_OF_MEMORY;
            reply = std::to_string(window);
            return 0;
        }
        if (command.verb == "window") {
            if (w.empty()) return MCIERR_MISSING_PARAMETER;
            if (are({"state", "show"}) || are({"state", "hide"})) {
                HWND window = ensureWindow();
                if (!window) return MCIERR_OUT_OF_MEMORY;
                ShowWindow(window, isKeyword(w[1], "show") ? SW_SHOW : SW_HIDE);
                paintedTick_ = -1;
                return 0;
            }
            if (are({"handle", "default"})) return backToDefault();
            return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        if (command.verb == "save") {
            if (w.empty() || w[0].empty()) return kDibBadParameters;
            // The file name alone: the bitmap form keywords of other drivers mean nothing here.
            if (w.size() > 1) return MCIERR_UNRECOGNIZED_KEYWORD;
            // What the window shows is what is saved: a frame is fetched only
            // when none is on the screen.
            if (!drawn()) refresh();
            if (!hasFrame_) return kDibCannotWrite;
            return saveFrame(w[0], width(), height(), frame());
        }
        if (command.verb == "close") {
            // The windows and the timer go with the device, which MMSYSTEM destroys now.
            return w.empty() ? 0 : DWORD(MCIERR_UNRECOGNIZED_KEYWORD);
        }
        return MCIERR_UNRECOGNIZED_COMMAND;
    }

    // The window showing the video, the default popup made now if there is none.
    HWND ensureWindow() {
        if (current_) return current_;
        if (!popup_) {
            DWORD style = WS_POPUP | WS_CAPTION;
            RECT frame{0, 0, int16_t(width()), int16_t(height())};
            AdjustWindowRect(&frame, style, FALSE);
            popup_ = createVideoWindow(*this, profile_.windowTitle, style, 0, 0, int16_t(frame.right - frame.left),
                                       int16_t(frame.bottom - frame.top), 0);
            if (!popup_) return 0;
        }
        attach(popup_);
        return current_;
    }

    // The video goes back to the window made at open: the child, while its
    // parent lets it live, else the popup. No window is destroyed here: a
    // caller holds the handle "status window handle" gave it and may show it.
    DWORD backToDefault() {
        HWND own = child_ ? child_ : ensureWindow();
        if (!own) return MCIERR_OUT_OF_MEMORY;
        if (own != current_) attach(own);
        return 0;
    }

    void attach(HWND window) {
        if (current_ && current_ != window) KillTimer(current_, kFrameTimer);
        if (current_ != window) paintedTick_ = -1;
        current_ = window;
        SetTimer(window, kFrameTimer, UINT(1000 / source_->framesPerSecond()), FARPROC{0});
    }

    // The rows are the shown window's last painted frame, and stay so until it paints again.
    bool drawn() const { return paintedTick_ >= 0 && current_ && IsWindowVisible(current_); }

    // What is drawn and saved: a still's own picture, else the rows the source writes.
    std::span<const uint8_t> frame() {
        if (!picture_.empty()) return picture_;
        source_->finishRows(rows_);
        return rows_;
    }

    // The source's frame for the current tick into the rows, once a tick.
    void refresh() {
        if (fetchedTick_ == int64_t(tick_)) return;
        picture_ = source_->picture();
        delivery_ = source_->deliver(tick_, rows_);
        if (picture_.empty()) preview_ = {};
        fetchedTick_ = tick_;
        if (delivery_ != sources::Delivery::NoFrameYet) hasFrame_ = true;
        if (delivery_ != sources::Delivery::Frame && !failureReported_) {
            std::string why = source_->failure();
            failureReported_ = !why.empty();
            if (failureReported_) refuseSettings(profile_, why);
        }
    }

    // A tick only marks the window for painting: ticks that come while a paint
    // is still pending merge into it, and the paint shows the newest frame, so
    // frames that cannot be drawn in time are dropped rather than queued.
    void timerFired(HWND window) override {
        if (window != current_) return;
        ++tick_;
        if (!IsWindowVisible(window)) return;
        std::optional<RECT> change = changeOnScreen(window);
        if (!change || !IsRectEmpty(&*change)) InvalidateRect(window, change ? &*change : nullptr, FALSE);
    }

    // What of the window the frame of this tick changes, when the source can
    // tell and the window shows the frame at its own size; nothing for all of it.
    std::optional<RECT> changeOnScreen(HWND window) const {
        if (paintedTick_ < 0 || window != current_) return std::nullopt;
        std::optional<RECT> change = source_->changeBetween(uint32_t(paintedTick_), tick_);
        if (!change || IsRectEmpty(&*change)) return change;
        RECT client;
        GetClientRect(window, &client);
        if (client.right != width() || client.bottom != height()) return std::nullopt;
        return change;
    }

    void paint(HWND window) override {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // Nothing of the window can be seen (a headless screen nobody watches,
        // a window covered whole): no frame is fetched for it, so a file's
        // frames passed over cost their decoding alone and a save fetches the
        // one it writes.
        RECT seen;
        if (GetClipBox(dc, &seen) == NULLREGION) {
            EndPaint(window, &ps);
            return;
        }
        // A window of another size (the half-size capture dialog's) shows the
        // whole frame scaled, made by the source from its decoded picture
        // where it can; a save still writes the frame itself.
        RECT client;
        GetClientRect(window, &client);
        const bool scaled = client.right != width() || client.bottom != height();
        const POINT asked{scaled ? client.right : int16_t(0), scaled ? client.bottom : int16_t(0)};
        if (window == current_ && (asked.x != previewAsked_.x || asked.y != previewAsked_.y)) {
            source_->previewAt(asked.x, asked.y);
            previewAsked_ = asked;
        }
        refresh();
        std::span<const uint8_t> made = scaled ? source_->preview(client.right, client.bottom) : std::span<const uint8_t>{};
        if (!made.empty()) {
            BITMAPINFOHEADER previewInfo = info_;
            previewInfo.biWidth = client.right;
            previewInfo.biHeight = client.bottom;
            drawFrame(dc, client, made, previewInfo);
        } else {
            drawFrame(dc, client, frame(), info_, &preview_);
        }
        if (delivery_ != sources::Delivery::Frame) markNoSignal(dc);
        if (window == current_) paintedTick_ = tick_;
        EndPaint(window, &ps);
    }

    // On the screen only: the rows, and so a save, keep the last good frame.
    static void markNoSignal(HDC dc) {
        static constexpr char kMark[] = "No signal";
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(0, 0, 0));
        SetTextColor(dc, RGB(255, 255, 255));
        TextOut(dc, 8, 8, kMark, int16_t(sizeof kMark - 1));
    }

    void windowDestroyed(HWND window) override {
        if (window == child_) child_ = 0;
        if (window == popup_) popup_ = 0;
        if (window == current_) current_ = 0;
    }

    const VideoProfile& profile_;
    std::unique_ptr<sources::FrameSource> source_;
    const Misbehaviour misbehaviour_;
    const FrameWaiting waiting_;
    sources::SourceWaiting ownWaiting_;  // outside an acquisition's
    bool gaveUp_ = false;
    qm5::Bytes rows_;  // untouched while the source is a still, whose picture is its own
    std::span<const uint8_t> picture_;  // the still's own, or empty
    ScaledFrame preview_;  // the rows scaled for a window of another size
    POINT previewAsked_{0, 0};  // of the source, the shown window's size where it is not the frame's
    BITMAPINFOHEADER info_{};
    uint32_t tick_ = 0;
    int64_t fetchedTick_ = -1, paintedTick_ = -1;
    sources::Delivery delivery_ = sources::Delivery::NoFrameYet;
    bool failureReported_ = false;
    bool hasFrame_ = false;
    HWND child_ = 0, popup_ = 0, current_ = 0;
};

// source=, size=source|standard, loop=yes|no, skip=FRAMES, start=SECONDS,
// timeout=SECONDS, keep-open=SECONDS, control.NAME=VALUE.
// A V4L2 camera's first frames come while its exposure and white balance
// settle, dark or tinted; those of other sources are as good as any after them.
int defaultSkip(const SourceText& named) {
    constexpr int kCameraSettlingFrames = 3;
    bool camera = named.kind == SourceTextKind::DeviceNode ||
                  (named.kind == SourceTextKind::CaptureDevice && named.format == "v4l2") ||
                  (named.kind == SourceTextKind::File && isVideoDeviceNode(named.path));
    return camera ? kCameraSettlingFrames : 0;
}

bool readVideoOptions(const std::map<std::string, std::string>& options, sources::VideoRequest* request,
                      std::string* why) {
    auto option = [&](const char* name) -> const std::string* {
        auto it = options.find(name);
        return it == options.end() ? nullptr : &it->second;
    };
    if (const std::string* source = option("source")) request->source = *source;
    if (const std::string* size = option("size")) {
        if (isKeyword(*size, "standard")) request->standardSize = true;
        else if (!isKeyword(*size, "source")) return *why = "size=" + *size + " is neither source nor standard", false;
    }
    if (const std::string* loop = option("loop")) {
        if (isKeyword(*loop, "no")) request->loop = false;
        else if (!isKeyword(*loop, "yes")) return *why = "loop=" + *loop + " is neither yes nor no", false;
    }
    if (const std::string* skip = option("skip")) {
        if (!readWholeNumber("skip", *skip, 0, 100000, &request->skip, why)) return false;
    } else {
        request->skip = defaultSkip(classifySourceText(request->source));
    }
    if (const std::string* start = option("start");
        start && !readSeconds("start", *start, 0, 86400, &request->startSeconds, why))
        return false;
    if (const std::string* keep = option("keep-open");
        keep && !readSeconds("keep-open", *keep, 0, 3600, &request->keepOpenSeconds, why))
        return false;
    if (const std::string* timeout = option("timeout");
        timeout && !readWholeNumber("timeout", *timeout, 1, 3600, &request->timeoutSeconds, why))
        return false;
    for (const auto& [key, value] : options) {
        std::optional<cameras::ControlSetting> control;
        if (!cameras::readControlSetting(key, value, &control, why)) return false;
        if (control) request->controls.push_back(std::move(*control));
    }
    return readCameraOptions(options, request, why);
}

// The words an open may carry besides those MMSYSTEM has read for the driver.
DWORD checkOpenWords(const std::vector<std::string>& words) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (isKeyword(word, "alias") || isKeyword(word, "style") || isKeyword(word, "parent")) {
            if (i + 1 == words.size()) return MCIERR_MISSING_PARAMETER;
            ++i;
        } else if (!isKeyword(word, "wait") && !isKeyword(word, "notify") && !isKeyword(word, "shareable")) {
            return MCIERR_UNRECOGNIZED_KEYWORD;
        }
    }
    return 0;
}

// Who named the source: set by the host, never by the settings file it reads.
SourceTrust sourceTrust;

// What cameras answered other than asked, told once: the module opens the board twice for one capture.
std::set<std::string> reportedAnswers;

std::unique_ptr<sources::FrameSource> openSource(const VideoProfile& profile, sources::VideoRequest request,
                                                 std::string* why) {
    request.trust = sourceTrust;
    // A SANE client's own text, checked again where it is opened: a still is
    // read here, never by FFmpeg's guarded opens.
    if (request.trust.namedBy == SourceTrust::NamedBy::RemoteClient &&
        classifySourceText(request.source).kind != SourceTextKind::Pattern) {
        std::string opened;
        if (!clientMayOpen(request.source, request.trust, &opened, why)) return nullptr;
        request.source = opened;
    }
    const SourceText named = classifySourceToOpen(request.source, request.trust.namedBy);
    switch (sources::kindOfSource(named, request.source, why)) {
    case sources::SourceKind::Pattern:
        return sources::makeTestPattern(profile.width, profile.height, profile.framesPerSecond);
    case sources::SourceKind::Refused: return nullptr;
    case sources::SourceKind::Still: return sources::loadStillImage(named.path, profile.framesPerSecond, why);
    case sources::SourceKind::Video: break;
    }
    request.boardWidth = profile.width;
    request.boardHeight = profile.height;
    std::vector<std::string> notes;
    std::unique_ptr<sources::FrameSource> opened = sources::openVideoSource(request, profile.framesPerSecond, why, &notes);
    for (const std::string& note : notes) refuseSettings(profile, note);
    if (opened && named.kind != SourceTextKind::File && named.kind != SourceTextKind::Url)
        if (std::string answer = cameraAnswer(request, opened->mode()); !answer.empty() && reportedAnswers.insert(answer).second)
            refuseSettings(profile, answer);
    return opened;
}

DWORD openVideoDevice(const VideoProfile& profile, std::unique_ptr<sources::FrameSource> source,
                      Misbehaviour misbehaviour, const win16::mci::OpenRequest& request,
                      std::unique_ptr<win16::mci::Device>& device) {
    if (DWORD refused = checkOpenWords(request.words)) return refused;
    if (request.child && !request.parent) return MCIERR_MISSING_PARAMETER;
    HWND parent = request.child ? request.parent : HWND(0);
    if (parent && !IsWindow(parent)) return MCIERR_HARDWARE;
    try {
        // The options read again for what the device's wait for frames needs; they were read whole before.
        sources::VideoRequest asked;
        std::string ignored;
        readVideoOptions(request.options, &asked, &ignored);
        auto opened = std::make_unique<VideoDevice>(profile, std::move(source), std::move(misbehaviour),
                                                    FrameWaiting{asked.source, asked.timeoutSeconds});
        if (!opened->showIn(parent)) return MCIERR_OUT_OF_MEMORY;
        device = std::move(opened);
        return 0;
    } catch (const std::bad_alloc&) {
        return MCIERR_OUT_OF_MEMORY;
    }
}

SettingsReport settingsReport;

}  // namespace

DWORD openFromSettings(const VideoProfile& profile, const win16::mci::OpenRequest& request,
                       std::unique_ptr<win16::mci::Device>& device) {
    Misbehaviour misbehaviour;
    std::string why;
    if (!misbehaviour.read(request.options, &why)) return refuseSettings(profile, why);
    // Before the source: a board that does not answer has shown nothing yet.
    if (DWORD failure = misbehaviour.failedOpen()) return failure;
    sources::VideoRequest video;
    if (!readVideoOptions(request.options, &video, &why)) return refuseSettings(profile, why);
    const std::string named = video.source;
    auto source = openSource(profile, std::move(video), &why);
    if (!source) {
        refuseSettings(profile, why);
        // The reason for the program's box too, where the person who named the source reads it.
        return win16::mci::driverError(kSourceCannotBeOpened, openFailureText(named, why));
    }
    if (misbehaviour.frameDelay().count() > 0) source = sources::slowedDown(std::move(source), misbehaviour.frameDelay());
    return openVideoDevice(profile, std::move(source), std::move(misbehaviour), request, device);
}

VideoFrames awaitVideoFrames(std::chrono::milliseconds atMost) {
    VideoFrames all = VideoFrames::Ready;
    // A copy: a device's report may run a host's code, which must not change the list under us.
    for (VideoDevice* device : std::vector<VideoDevice*>(openDevices)) {
        VideoFrames frames = device->awaitFrame(atMost);
        if (frames == VideoFrames::GivenUp) return frames;
        if (frames == VideoFrames::Awaited) all = frames;
    }
    return all;
}

void reportSettingsTo(SettingsReport report) { settingsReport = std::move(report); }

void setSourceTrust(SourceTrust trust) { sourceTrust = std::move(trust); }

DWORD refuseSettings(const VideoProfile& profile, const std::string& why) {
    if (settingsReport) settingsReport(std::string(profile.driverName) + ": " + why);
    else std::fprintf(stderr, "%s: %s\n", profile.driverName, why.c_str());
    return MCIERR_HARDWARE;
}

}  // namespace drivers::video
