// An open V4L2 node, asked with its ioctls and closed when it goes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/cameras.h"

namespace drivers::cameras {

class VideoNode {
public:
    // Opened without blocking: only its settings are asked, no frame.
    explicit VideoNode(const std::string& path);
    ~VideoNode();
    VideoNode(const VideoNode&) = delete;
    VideoNode& operator=(const VideoNode&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // errno of the open, when it failed.
    int openError() const { return openError_; }
    // ioctl, again when a signal cut it short; false with errno set.
    bool ask(unsigned long request, void* argument) const;

private:
    int fd_ = -1;
    int openError_ = 0;
};

// Whether the device captures video, and in which buffer type (single or
// multi-planar); 0 when it does not. `card` and `driver` as it names them.
uint32_t captureBufferType(const VideoNode& node, std::string* card, std::string* driver);

// The node's controls with their current values (cameraControls of drivers/cameras.h).
std::vector<Control> controlsOf(const VideoNode& node);

}  // namespace drivers::cameras
