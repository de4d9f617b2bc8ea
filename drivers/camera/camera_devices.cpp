// The capture devices present. Each entry of the folder is asked with stat()
// itself, never by the type its directory entry claims, so that a node is
// known by what it is (a character device of V4L2's major) whatever its name.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "camera/video_node.h"
#include "drivers/cameras.h"

namespace drivers::cameras {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kVideoMajor = 81;

bool isVideoNode(const fs::path& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && major(info.st_rdev) == kVideoMajor;
}

bool captures(const fs::path& node) {
    VideoNode opened(node.string());
    return opened.isOpen() && captureBufferType(opened, nullptr, nullptr) != 0;
}

// A node to the first of its by-id names.
std::map<fs::path, std::string> stableNames(const fs::path& folder) {
    std::map<fs::path, std::string> names;
    std::error_code ec;
    std::vector<fs::path> links;
    for (const auto& entry : fs::directory_iterator(folder / "v4l" / "by-id", ec)) links.push_back(entry.path());
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        fs::path node = fs::canonical(link, ec);
        if (!ec) names.emplace(node, link.string());
    }
    return names;
}

// video2 before video10: the digits at the end counted as a number.
bool inNodeOrder(const fs::path& a, const fs::path& b) {
    auto split = [](const std::string& name) {
        size_t digits = name.size();
        while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
        const std::string number = name.substr(digits);
        return std::pair{name.substr(0, digits), number.empty() || number.size() > 9 ? -1L : std::stol(number)};
    };
    return split(a.filename().string()) < split(b.filename().string());
}

}  // namespace

fs::path deviceFolder() {
    const char* folder = std::getenv("QM5_DEVICE_FOLDER");
    return folder && *folder ? fs::path(folder) : fs::path("/dev");
}

std::vector<std::string> capturingCameras() {
    const fs::path folder = deviceFolder();
    std::vector<fs::path> nodes;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (isVideoNode(entry.path())) nodes.push_back(entry.path());
    std::sort(nodes.begin(), nodes.end(), inNodeOrder);
    const std::map<fs::path, std::string> stable = stableNames(folder);
    std::vector<std::string> cameras;
    for (const fs::path& node : nodes) {
        if (!captures(node)) continue;
        fs::path canonical = fs::canonical(node, ec);
        auto it = stable.find(ec ? node : canonical);
        cameras.push_back(it == stable.end() ? node.string() : it->second);
    }
    return cameras;
}

}  // namespace drivers::cameras
