// FFmpeg's libraries pull some two hundred shared objects into a process, so the
// video sources live in a plug-in of their own beside the platform library,
// loaded the first time a video source, or a scaled preview, is asked for: a
// run with the test pattern or a still image, and the SANE backend under
// scanimage, never map them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sources/frame_source.h"
#include "sources/rows_scaling.h"
#include "sources/source_waiting.h"
#include "sources/video_source.h"

namespace drivers::sources {

inline constexpr const char* kVideoPluginFile = "libqm5-video.so";
inline constexpr const char* kVideoPluginEntry = "qm5OpenVideoSource";
inline constexpr const char* kVideoPluginRelease = "qm5ReleaseKeptSources";
inline constexpr const char* kVideoPluginHold = "qm5HoldKeptSources";
inline constexpr const char* kVideoPluginScale = "qm5ScaleRows";

// openVideoSource inside the plug-in: the open waits within `waiting` and
// spends from it what it took. Leaves `opened` null with the reason in `why`
// when the source cannot be had; what else the open has to tell goes to `notes`.
using OpenVideoPlugin = void(const VideoRequest& request, int framesPerSecond, SourceWaiting& waiting,
                             std::unique_ptr<FrameSource>& opened, std::string& why, std::vector<std::string>& notes);

// Ends the kept sources no device shows (sources/kept_sources.h).
using ReleaseVideoPlugin = void();
// Holds the kept sources past their keep-open time, or ends the hold (sources/kept_sources.h).
using HoldVideoPlugin = void(bool held);

// scaleRowsHere inside the plug-in (sources/rows_scaling.h); false also without memory.
using ScaleRowsPlugin = bool(const RowsScaling& job);

}  // namespace drivers::sources

extern "C" __attribute__((visibility("default"))) drivers::sources::OpenVideoPlugin qm5OpenVideoSource;
extern "C" __attribute__((visibility("default"))) drivers::sources::ReleaseVideoPlugin qm5ReleaseKeptSources;
extern "C" __attribute__((visibility("default"))) drivers::sources::HoldVideoPlugin qm5HoldKeptSources;
extern "C" __attribute__((visibility("default"))) drivers::sources::ScaleRowsPlugin qm5ScaleRows;
