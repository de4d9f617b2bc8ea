// openVideoSource for the drivers: the video plug-in is looked for beside the
// platform library (where an install puts both) and stays loaded once opened,
// since the sources it made and the decoder threads they run are its code. The
// plug-in knows nothing of the platform: what it must know of the display, this
// side tells it with each request.
#include <optional>
#include <utility>

#include "qm5/plugin_library.h"
#include "sources/video_plugin.h"
#include "sources/video_source.h"
#include "win16/display.h"

namespace drivers::sources {
namespace {

// The acquisition's waiting, on the host's thread only; none before a host begins one.
std::optional<SourceWaiting> currentWaiting;

// A hold asked of the kept sources (holdKeptSources), handed to the plug-in
// with each open too, since it may be opened after the hold began.
bool holding = false;

// Beside libwin16.so, found through a symbol of it (qm5/plugin_library.h).
qm5::PluginLibrary& videoPlugin() {
    static qm5::PluginLibrary plugin(qm5::fileDefining("mciSendString"), kVideoPluginFile);
    return plugin;
}

}  // namespace

void beginWaiting(std::function<bool()> abandon, SourceWaiting::Clock::duration alreadySpent) {
    currentWaiting.emplace(std::move(abandon), alreadySpent);
}

SourceWaiting* acquisitionWaiting() { return currentWaiting ? &*currentWaiting : nullptr; }

void releaseKeptSources() {
    if (!videoPlugin().opened()) return;
    std::string why;
    if (ReleaseVideoPlugin* release = videoPlugin().function<ReleaseVideoPlugin>(kVideoPluginRelease, why)) release();
}

void holdKeptSources(bool held) {
    holding = held;
    if (!videoPlugin().opened()) return;
    std::string why;
    if (HoldVideoPlugin* hold = videoPlugin().function<HoldVideoPlugin>(kVideoPluginHold, why)) hold(held);
}

SourceWaiting::Clock::duration waitingSpent() {
    return currentWaiting ? currentWaiting->spent() : SourceWaiting::Clock::duration{};
}

std::unique_ptr<FrameSource> openVideoSource(const VideoRequest& request, int framesPerSecond, std::string* why,
                                             std::vector<std::string>* notes) {
    SourceWaiting ownWaiting;
    return openVideoSource(request, framesPerSecond, currentWaiting ? *currentWaiting : ownWaiting, why, notes);
}

std::unique_ptr<FrameSource> openVideoSource(const VideoRequest& request, int framesPerSecond, SourceWaiting& waiting,
                                             std::string* why, std::vector<std::string>* notes) {
    std::string reason;
    std::unique_ptr<FrameSource> opened;
    std::vector<std::string> told;
    qm5::PluginLibrary& plugin = videoPlugin();
    OpenVideoPlugin* open = plugin.function<OpenVideoPlugin>(kVideoPluginEntry, reason);
    // One that could not end or hold the sources it keeps is not used.
    HoldVideoPlugin* hold = open && plugin.function<ReleaseVideoPlugin>(kVideoPluginRelease, reason)
                                ? plugin.function<HoldVideoPlugin>(kVideoPluginHold, reason)
                                : nullptr;
    if (hold) {
        if (holding) hold(true);
        VideoRequest shown = request;
        shown.inWindow = win16::display::windowOpen();
        open(shown, framesPerSecond, waiting, opened, reason, told);
    }
    if (notes) notes->insert(notes->end(), told.begin(), told.end());
    if (!opened) *why = reason;
    return opened;
}

bool scaleRows(const RowsScaling& job, std::string* why) {
    std::string reason;
    ScaleRowsPlugin* scale = videoPlugin().function<ScaleRowsPlugin>(kVideoPluginScale, reason);
    if (!scale) return *why = reason, false;
    if (scale(job)) return true;
    *why = "libswscale cannot scale " + std::to_string(job.width) + " x " + std::to_string(job.height) + " to " +
           std::to_string(job.toWidth) + " x " + std::to_string(job.toHeight);
    return false;
}

}  // namespace drivers::sources
