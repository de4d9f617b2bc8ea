/*
 * Opens the board with the PAL or NTSC profile its settings choose, and tells the frame size
 * without opening where those settings fix it. Both paths choose through profileFor, so they agree
 * on the standard, but only an open reports a refusal.
 */
#include "qm5/qm5_driver.h"

#include "video/frame_file.h"
#include "video/video_device.h"
#include "win16/mmsystem.h"

namespace drivers::qm5 {
namespace {

constexpr video::VideoProfile kPal{"qm5", "Vorrel QM5 Video", 768, 576, 25};
constexpr video::VideoProfile kNtsc{"qm5", "Vorrel QM5 Video", 640, 480, 30};

// The profile the options choose; none, with the refusal sent, for a standard the board lacks.
const video::VideoProfile* profileFor(const std::map<std::string, std::string>& options, bool report) {
    auto it = options.find("standard");
    if (it == options.end() || win16::mci::isKeyword(it->second, "pal")) return &kPal;
    if (win16::mci::isKeyword(it->second, "ntsc")) return &kNtsc;
    // No profile was chosen, so kPal stands in; both carry the same names.
    if (report) video::refuseSettings(kPal, "standard=" + it->second + " is neither pal nor ntsc");
    return nullptr;
}

DWORD open(const win16::mci::OpenRequest& request, std::unique_ptr<win16::mci::Device>& device) {
    const video::VideoProfile* profile = profileFor(request.options, true);
    if (!profile) return MCIERR_HARDWARE;
    return video::openFromSettings(*profile, request, device);
}

}  // namespace

void registerDriver() { win16::mci::registerDriver("qm5", open); }

std::optional<std::pair<int, int>> frameSizeFromSettings() {
    const std::map<std::string, std::string> options = win16::mci::driverOptions("qm5");
    // One other option is enough to give up: skip=5 yields nothing, while standard=ntsc with
    // source=pattern yields 640 x 480 and no options at all 768 x 576.
    for (const auto& [key, value] : options)
        if (key != "standard" && !(key == "source" && (value.empty() || win16::mci::isKeyword(value, "pattern"))))
            return std::nullopt;
    const video::VideoProfile* profile = profileFor(options, false);
    if (!profile) return std::nullopt;
    return std::pair{profile->width, profile->height};
}

}  // namespace drivers::qm5
