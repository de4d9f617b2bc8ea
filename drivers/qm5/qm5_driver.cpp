#include "qm5/qm5_driver.h"

#include "video/video_device.h"

namespace drivers::qm5 {
namespace {

constexpr video::VideoProfile kPal{"qm5", "Vorrel QM5 Video", 768, 576, 25};
constexpr video::VideoProfile kNtsc{"qm5", "Vorrel QM5 Video", 640, 480, 30};

DWORD open(const win16::mci::OpenRequest& request, std::unique_ptr<win16::mci::Device>& device) {
    const video::VideoProfile* profile = &kPal;
    if (auto it = request.options.find("standard"); it != request.options.end()) {
        if (win16::mci::isKeyword(it->second, "ntsc")) profile = &kNtsc;
        else if (!win16::mci::isKeyword(it->second, "pal"))
            return video::refuseSettings(kPal, "standard=" + it->second + " is neither pal nor ntsc");
    }
    return video::openFromSettings(*profile, request, device);
}

}  // namespace

void registerDriver() { win16::mci::registerDriver("qm5", open); }

}  // namespace drivers::qm5
