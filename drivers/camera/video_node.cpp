#include "camera/video_node.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace drivers::cameras {

VideoNode::VideoNode(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Asking and setting controls needs no write access, which a read-only node's group may lack.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) openError_ = errno;
}

VideoNode::~VideoNode() {
    if (fd_ >= 0) ::close(fd_);
}

bool VideoNode::ask(unsigned long request, void* argument) const {
    int answered;
    do answered = ::ioctl(fd_, request, argument);
    while (answered < 0 && errno == EINTR);
    return answered >= 0;
}

namespace {

// The driver's fixed-size text, which need not end in a zero.
std::string textOf(const uint8_t* text, size_t size) {
    return std::string(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), size));
}

}  // namespace

uint32_t captureBufferType(const VideoNode& node, std::string* card, std::string* driver) {
    v4l2_capability caps{};
    if (!node.ask(VIDIOC_QUERYCAP, &caps)) return 0;
    if (card) *card = textOf(caps.card, sizeof caps.card);
    if (driver) *driver = textOf(caps.driver, sizeof caps.driver);
    // A node's own capabilities, where the driver tells them apart from the whole device's.
    const uint32_t own = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (own & V4L2_CAP_VIDEO_CAPTURE) return V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (own & V4L2_CAP_VIDEO_CAPTURE_MPLANE) return V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
    return 0;
}

}  // namespace drivers::cameras
