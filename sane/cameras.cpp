/*
 * Lists the video nodes under /dev that can capture, in numeric order, each by a lasting name
 * where udev provides one. Candidates are picked by file name, sorted, asked for their
 * capabilities through V4L2, and then looked up in a map from real node to by-id link. Nodes that
 * can't be opened or queried are passed over silently.
 */
#include "cameras.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace qm5sane {

namespace fs = std::filesystem;

namespace {

// A video node may be a capture device, or only its metadata, an output or a codec.
bool captures(const fs::path& node) {
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability caps{};
    const bool asked = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
    ::close(fd);
    if (!asked) return false;
    // `capabilities` describes the whole physical device, `device_caps` only this node. A webcam's
    // metadata node may thus show the capture bit in the first but not in the second, which is
    // used whenever the driver fills it in.
    const uint32_t own = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    return own & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE);
}

// /dev/videoN to its first by-id name.
std::map<fs::path, std::string> stableNames() {
    std::map<fs::path, std::string> names;
    std::error_code ec;
    std::vector<fs::path> links;
    for (const auto& entry : fs::directory_iterator("/dev/v4l/by-id", ec)) links.push_back(entry.path());
    // emplace keeps the first entry for a key, so sorting makes the choice among several links to
    // one node the same on each run.
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        fs::path node = fs::canonical(link, ec);
        if (!ec) names.emplace(node, link.string());
    }
    return names;
}

}  // namespace

std::vector<std::string> capturingCameras() {
    std::vector<fs::path> nodes;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        // Accepts `video` followed by one to four digits, so the stoul calls in the sort below
        // always get a short number.
        if (name.rfind("video", 0) != 0 || name.size() == 5 || name.size() > 9 ||
            !std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (entry.is_character_file(ec)) nodes.push_back(entry.path());
    }
    std::sort(nodes.begin(), nodes.end(), [](const fs::path& a, const fs::path& b) {
        // Compared as numbers, since as text video10 would come before video2.
        return std::stoul(a.filename().string().substr(5)) < std::stoul(b.filename().string().substr(5));
    });
    const std::map<fs::path, std::string> stable = stableNames();
    std::vector<std::string> cameras;
    for (const fs::path& node : nodes) {
        if (!captures(node)) continue;
        auto it = stable.find(node);
        cameras.push_back(it == stable.end() ? node.string() : it->second);
    }
    return cameras;
}

}  // namespace qm5sane
