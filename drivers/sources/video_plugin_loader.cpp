// openVideoSource for the drivers: the video plug-in is looked for beside the
// platform library (where an install puts both) and stays loaded once opened,
// since the sources it made and the decoder threads they run are its code.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "sources/video_plugin.h"
#include "sources/video_source.h"

namespace drivers::sources {
namespace {

// The acquisition's waiting, on the host's thread only; none before a host begins one.
std::optional<SourceWaiting> currentWaiting;

// The folder of libwin16.so, asked through a symbol of it: the address of one
// of its functions as this object sees it may be a stub in the program.
std::filesystem::path platformFolder(std::string& why) {
    void* platformFunction = dlsym(RTLD_DEFAULT, "mciSendString");
    Dl_info where{};
    if (!platformFunction || !dladdr(platformFunction, &where) || !where.dli_fname) {
        why = "cannot tell where the platform library lies, to load the video sources";
        return {};
    }
    return std::filesystem::path(where.dli_fname).parent_path();
}

std::mutex loading;
OpenVideoPlugin* entry = nullptr;
ReleaseVideoPlugin* release = nullptr;
ScaleRowsPlugin* scale = nullptr;

OpenVideoPlugin* loadPlugin(std::string& why) {
    std::lock_guard<std::mutex> lock(loading);
    if (entry) return entry;
    std::filesystem::path folder = platformFolder(why);
    if (folder.empty()) return nullptr;
    std::string path = (folder / kVideoPluginFile).string();
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        why = std::string("cannot load the video sources: ") + dlerror();
        return nullptr;
    }
    release = reinterpret_cast<ReleaseVideoPlugin*>(dlsym(plugin, kVideoPluginRelease));
    scale = reinterpret_cast<ScaleRowsPlugin*>(dlsym(plugin, kVideoPluginScale));
    entry = reinterpret_cast<OpenVideoPlugin*>(dlsym(plugin, kVideoPluginEntry));
    if (!entry || !release || !scale) {
        why = path + " has no " + (!entry ? kVideoPluginEntry : !release ? kVideoPluginRelease : kVideoPluginScale);
        entry = nullptr;
    }
    return entry;
}

}  // namespace

void beginWaiting(std::function<bool()> abandon, SourceWaiting::Clock::duration alreadySpent) {
    currentWaiting.emplace(std::move(abandon), alreadySpent);
}

SourceWaiting* acquisitionWaiting() { return currentWaiting ? &*currentWaiting : nullptr; }

void releaseKeptSources() {
    ReleaseVideoPlugin* loaded = nullptr;
    {
        std::lock_guard<std::mutex> lock(loading);
        if (entry) loaded = release;
    }
    if (loaded) loaded();
}

SourceWaiting::Clock::duration waitingSpent() {
    return currentWaiting ? currentWaiting->spent() : SourceWaiting::Clock::duration{};
}

std::unique_ptr<FrameSource> openVideoSource(const VideoRequest& request, int framesPerSecond, std::string* why) {
    SourceWaiting ownWaiting;
    return openVideoSource(request, framesPerSecond, currentWaiting ? *currentWaiting : ownWaiting, why);
}

std::unique_ptr<FrameSource> openVideoSource(const VideoRequest& request, int framesPerSecond, SourceWaiting& waiting,
                                             std::string* why) {
    std::string reason;
    std::unique_ptr<FrameSource> opened;
    if (OpenVideoPlugin* open = loadPlugin(reason)) open(request, framesPerSecond, waiting, opened, reason);
    if (!opened) *why = reason;
    return opened;
}

bool scaleRows(const RowsScaling& job, std::string* why) {
    std::string reason;
    if (!loadPlugin(reason)) return *why = reason, false;
    if (scale(job)) return true;
    *why = "libswscale cannot scale " + std::to_string(job.width) + " x " + std::to_string(job.height) + " to " +
           std::to_string(job.toWidth) + " x " + std::to_string(job.toHeight);
    return false;
}

}  // namespace drivers::sources
