// A camera's own settings in a driver's options: format=NAME (FFmpeg's name of
// the camera's pixel format or codec: mjpeg, yuyv422, ...), capture-size=WxH
// and rate=FPS, what is asked of a V4L2 camera before it streams. Other
// sources have no such choice and leave them alone; what the camera answers
// is told by the source's mode (sources/frame_source.h).
#pragma once

#include <map>
#include <string>

#include "sources/video_source.h"

namespace drivers::video {

// False with the option and why for a value that is none of these.
bool readCameraOptions(const std::map<std::string, std::string>& options, sources::VideoRequest* request,
                       std::string* why);

// One line when the camera delivers other than it was asked (a size or a rate
// it lacks); empty when it delivers what was asked, or nothing was.
std::string cameraAnswer(const sources::VideoRequest& request, const sources::VideoMode& delivered);

// "mjpeg 1280 x 720 at 15 fps"
std::string describeMode(const sources::VideoMode& mode);

}  // namespace drivers::video
