// Real video as a frame source: a file of any container and codec FFmpeg reads,
// a network stream by URL, or a capture device written FORMAT:NAME
// (v4l2:/dev/video0, x11grab::0.0, lavfi:testsrc2); a bare /dev/videoN is V4L2.
//
// A file in a headless run is decoded on demand, so the frame at tick n is the
// one a player shows n / framesPerSecond seconds in, however fast the virtual
// clock runs. Streams, devices, and files in a desktop window are decoded on a
// thread of their own at the source's pace; each tick takes the newest frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "camera/control_settings.h"
#include "drivers/source_text.h"
#include "sources/frame_source.h"
#include "sources/source_waiting.h"

namespace drivers::sources {

// What the settings ask of a video source.
struct VideoRequest {
    std::string source;                       // a path, a URL or FORMAT:NAME
    int boardWidth = 768, boardHeight = 576;  // the board's standard
    bool standardSize = false;                // the board's size with bars, else the source's own
    bool loop = true;                         // a file starts again at its end
    int skip = 0;                             // frames let pass before any is shown
    double startSeconds = 0;                  // where a file's clock starts
    int timeoutSeconds = 5;                   // for the opens and first frames of one acquisition in all
    double keepOpenSeconds = 2;               // how long the source stays open after its device closes
    SourceTrust trust;                        // who named the source, so what FFmpeg may open for it
    // Whether a desktop window shows the frames, in real time, rather than a
    // headless screen on the virtual clock: told at each open by openVideoSource.
    bool inWindow = false;
    // What a V4L2 camera is asked for; empty or 0 leaves the camera's own choice.
    std::string captureFormat;                // FFmpeg's name: mjpeg, yuyv422, ...
    int captureWidth = 0, captureHeight = 0;
    double captureRate = 0;                   // frames a second
    std::vector<cameras::ControlSetting> controls;  // set on a V4L2 camera before it streams
};

// Starts an acquisition's waiting (sources/source_waiting.h): the opens from
// here to the next call share one budget of the settings' timeout and give up
// when `abandon` answers true. Before any call, each open has a budget of its own.
void beginWaiting(std::function<bool()> abandon, SourceWaiting::Clock::duration alreadySpent = {});
// What the opens since beginWaiting have spent of its budget.
SourceWaiting::Clock::duration waitingSpent();
// The acquisition's waiting, which a device's wait for its frames also spends
// from; null before any beginWaiting.
SourceWaiting* acquisitionWaiting();

// Lets every kept source go now (sources/kept_sources.h), as a host inside
// another program's process does when it is done (sane_exit).
void releaseKeptSources();
// Holds every kept source past its keep-open time until the hold ends
// (sources/kept_sources.h), for a host's series of acquisitions.
void holdKeptSources(bool held);

// Opens the source and decodes its first frame within what is left of the
// acquisition's budget; null, with the source and FFmpeg's reason in `why`,
// when it cannot, or at once when the host gives up.
// What the open has to tell besides (a camera's control it could not set as
// asked) goes to `notes`, whether it opened or not.
std::unique_ptr<FrameSource> openVideoSource(const VideoRequest& request, int framesPerSecond, std::string* why,
                                             std::vector<std::string>* notes = nullptr);
// The same within a waiting of the caller's own.
std::unique_ptr<FrameSource> openVideoSource(const VideoRequest& request, int framesPerSecond, SourceWaiting& waiting,
                                             std::string* why, std::vector<std::string>* notes = nullptr);

}  // namespace drivers::sources
