// Sources the board keeps open between its opens: the module opens the board
// to ask the frame's size, closes it and opens it again for the dialog, a SANE
// front end looks at the source before its scan, and a host may capture again
// straight after; each of those opens finds the source as the one before left
// it, so a camera streams once (and its exposure settles once), a stream
// connects once, and a sender that takes a single client is served.
//
// One rule: a source stays open while a device shows it and for its
// keep-open time after the device closes; an open of the same source (the same
// text, the same settings that change its frames, the same trust) within that
// time takes it over, where it can show what a fresh open would: a file whose
// clock stands at or just before the open's start is taken forward to it, so
// a host that takes a clip up where it left it (its next start= the time the
// last capture reached) keeps one decoder for all its captures. Then nothing of it is left: its thread, its connection
// and its descriptors go, as does the thread that ends kept sources, once none
// is kept.
#pragma once

#include <memory>

#include "sources/frame_source.h"
#include "sources/video_source.h"

namespace drivers::sources {

// A source the keeper can hand to another open.
class ReusableSource : public FrameSource {
public:
    // Ready to be shown again as a fresh open of `request` would show it;
    // false where it cannot be (a file whose clock is past the request's start).
    virtual bool reuseFor(const VideoRequest& request) = 0;
};

// The kept source for `request` at `framesPerSecond`, taken over; null when none is kept.
std::unique_ptr<FrameSource> takeKeptSource(const VideoRequest& request, int framesPerSecond);
// `source`, opened for `request`, kept for its keep-open time once what is returned goes.
std::unique_ptr<FrameSource> keepAfterUse(std::unique_ptr<ReusableSource> source, const VideoRequest& request,
                                          int framesPerSecond);
// Ends every kept source no device shows now.
void releaseUnusedSources();
// While held, a source its device closes stays kept whatever its keep-open
// time; once the hold ends, each waits its keep-open time from then.
void holdKeptSources(bool held);

}  // namespace drivers::sources
