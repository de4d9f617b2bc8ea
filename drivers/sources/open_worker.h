// A video source opened on a thread of its own, which the opening side gives up
// on at the deadline or when the host gives up, whether or not FFmpeg asks
// meanwhile: a filter graph whose filters drop every frame runs inside one
// libavfilter call that never asks (FFmpeg 5.1's public API has no step between
// its runs: av_buffersink_get_frame and avfilter_graph_request_oldest both loop
// until a frame or the end), and nor does the name lookup of its network
// protocols. A worker given up on owns all it uses and frees it when its call
// ends; one that never ends goes with the process.
#pragma once

#include <memory>
#include <string>

#include "sources/source_waiting.h"
#include "sources/video_decoder.h"

namespace drivers::sources {

inline constexpr const char* kGivenUp = "given up on request";
std::string lateReason(const VideoRequest& request);

// VideoDecoder::open within what is left of `waiting`, spending from it what
// the open took; the first frame into `first`, and what the open has to tell
// besides into `notes` (none from an open given up on).
std::unique_ptr<VideoDecoder> openWithin(const VideoRequest& request, SourceWaiting& waiting, FramePtr& first,
                                         std::string* why, std::vector<std::string>* notes);

}  // namespace drivers::sources
