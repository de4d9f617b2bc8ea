/*
 * Registers an open handler that passes each request, together with one fixed profile, to the
 * shared video code and returns that code's result.
 */
#include "overlay/overlay_driver.h"

#include "video/video_device.h"

namespace drivers::overlay {
namespace {

constexpr video::VideoProfile kOverlay{"overlay", "Overlay Video", 640, 480, 30};

DWORD open(const win16::mci::OpenRequest& request, std::unique_ptr<win16::mci::Device>& device) {
    return video::openFromSettings(kOverlay, request, device);
}

}  // namespace

void registerDriver() { win16::mci::registerDriver("overlay", open); }

}  // namespace drivers::overlay
