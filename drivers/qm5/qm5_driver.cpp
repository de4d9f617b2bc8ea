#include "qm5/qm5_driver.h"

#include <charconv>

#include "sources/slowed_source.h"
#include "video/video_device.h"

namespace drivers::qm5 {
namespace {

constexpr video::VideoProfile kPal{"qm5", "Vorrel QM5 Video", 768, 576, 25};
constexpr video::VideoProfile kNtsc{"qm5", "Vorrel QM5 Video", 640, 480, 30};
// A second a frame is slow enough to starve any loop; more would only stall it.
constexpr int kLongestFrameDelayMs = 1000;

// `frame_delay_ms`, how long each frame takes to render beyond its own cost; 0
// when unset. False for anything but a whole number of milliseconds in range.
bool frameDelayOf(const std::map<std::string, std::string>& options, int& delayMs) {
    delayMs = 0;
    auto it = options.find("frame_delay_ms");
    if (it == options.end()) return true;
    const std::string& text = it->second;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), delayMs);
    return error == std::errc{} && end == text.data() + text.size() && delayMs >= 0 &&
           delayMs <= kLongestFrameDelayMs;
}

DWORD open(const win16::mci::OpenRequest& request, std::unique_ptr<win16::mci::Device>& device) {
    const video::VideoProfile* profile = &kPal;
    if (auto it = request.options.find("standard"); it != request.options.end()) {
        if (win16::mci::isKeyword(it->second, "ntsc")) profile = &kNtsc;
        else if (!win16::mci::isKeyword(it->second, "pal"))
            return video::refuseSettings(kPal, "standard=" + it->second + " is neither pal nor ntsc");
    }
    int delayMs = 0;
    if (!frameDelayOf(request.options, delayMs))
        return video::refuseSettings(*profile, "frame_delay_ms=" + request.options.at("frame_delay_ms") +
                                                   " is not a number of milliseconds from 0 to " +
                                                   std::to_string(kLongestFrameDelayMs));
    std::string why;
    auto source = video::sourceFromOptions(*profile, request.options, &why);
    if (!source) return video::refuseSettings(*profile, why);
    if (delayMs > 0) source = sources::slowedDown(std::move(source), std::chrono::milliseconds(delayMs));
    return video::openVideoDevice(*profile, std::move(source), request, device);
}

}  // namespace

void registerDriver() { win16::mci::registerDriver("qm5", open); }

}  // namespace drivers::qm5
