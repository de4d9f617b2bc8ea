// qm5host sources: what could be a source here, in one table: the capture
// devices present with their formats and controls (each control as the line
// of the settings file that sets it), the X screens, and the sources the
// driver settings and the SANE backend's qm5.conf name.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "backend_config.h"
#include "commands.h"
#include "drivers/cameras.h"
#include "win16/mci_driver.h"
#include "x_screens.h"

namespace qm5host {
namespace {

using drivers::cameras::Camera;
using drivers::cameras::Control;
using drivers::cameras::ControlType;
using drivers::cameras::FrameSize;

constexpr int kFirstColumn = 44;

void row(std::ostream& out, const std::string& first, const std::string& rest) {
    out << first;
    if (!rest.empty()) out << std::string(first.size() < kFirstColumn ? kFirstColumn - first.size() : 1, ' ') << rest;
    out << "\n";
}

std::string rateText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", rate);
    return text;
}

// Sizes that share their rates on one line: "160x120 320x240 @ 30 15 5 fps".
std::vector<std::string> sizeLines(const std::vector<FrameSize>& sizes) {
    std::vector<std::pair<std::vector<double>, std::string>> groups;
    for (const FrameSize& size : sizes) {
        const std::string text = std::to_string(size.width) + "x" + std::to_string(size.height);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == size.rates; });
        if (group == groups.end()) groups.push_back({size.rates, text});
        else group->second += " " + text;
    }
    std::vector<std::string> lines;
    for (const auto& [rates, text] : groups) {
        std::string line = text;
        if (!rates.empty()) {
            line += " @";
            for (double rate : rates) line += " " + rateText(rate);
            line += " fps";
        }
        lines.push_back(line);
    }
    return lines;
}

std::string rangeOf(const Control& control) {
    std::string text;
    switch (control.type) {
    case ControlType::Integer:
    case ControlType::Integer64:
        text = std::to_string(control.minimum) + " to " + std::to_string(control.maximum);
        if (control.step > 1) text += " in steps of " + std::to_string(control.step);
        break;
    case ControlType::Boolean: text = "0 or 1"; break;
    case ControlType::Menu:
    case ControlType::IntegerMenu:
        for (const auto& item : control.items)
            text += (text.empty() ? "" : ", ") + std::to_string(item.index) + " " + item.name;
        break;
    case ControlType::Button: return "a button: any value presses it";
    case ControlType::Other: return "not set here";
    }
    text += ", default " + std::to_string(control.defaultValue);
    if (control.readOnly) text += ", read-only";
    if (control.inactive) text += ", inactive for now";
    return text;
}

void listCamera(std::ostream& out, const std::string& name, const Camera& camera) {
    std::string what = "camera \"" + camera.card + "\" (" + camera.driver;
    // The node behind a stable name.
    std::error_code ec;
    const std::filesystem::path node = std::filesystem::canonical(name, ec);
    if (!ec && node != name) what += ", " + node.string();
    row(out, name, what + ")");
    for (const auto& format : camera.formats) {
        const std::vector<std::string> lines = sizeLines(format.sizes);
        const std::string first = "  format " + format.fourcc + " (" + format.description + ")";
        if (lines.empty()) row(out, first, "");
        for (size_t i = 0; i < lines.size(); ++i) row(out, i == 0 ? first : "", lines[i]);
    }
    for (const Control& control : camera.controls) {
        const std::string value = control.value ? "=" + std::to_string(*control.value) : "";
        row(out, "  control." + control.name + value, rangeOf(control));
    }
}

// A URL's password is not shown: "rtsp://user:***@host/...".
std::string withoutPassword(const std::string& text) {
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos) return text;
    const size_t at = text.find('@', scheme + 3), slash = text.find('/', scheme + 3);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return text;
    const size_t colon = text.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return text;
    return text.substr(0, colon + 1) + "***" + text.substr(at);
}

// The sources the SANE backend's qm5.conf offers its clients, found and read
// as the backend finds and reads it.
void listSaneSources(std::ostream& out, std::ostream& err) {
    for (const std::filesystem::path& folder : qm5sane::configFolders()) {
        const std::filesystem::path file = folder / "qm5.conf";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        std::ifstream in(file);
        const qm5sane::BackendConfig config = qm5sane::readBackendConfig(
            in, [&](const std::string& line) { err << "qm5host: " << file.string() << ": " << line << "\n"; });
        for (const qm5sane::ConfiguredSource& source : config.sources)
            row(out, withoutPassword(source.text), "\"" + source.label + "\" of " + file.string());
        if (config.cameras) row(out, "(cameras yes)", "the cameras above offered by " + file.string());
        if (config.sources.empty() && !config.cameras) row(out, "(no SANE source)", file.string() + " offers none");
        return;
    }
    row(out, "(no qm5.conf)", "the SANE backend offers its default and pattern only");
}

}  // namespace

int runSources(const SourcesOptions& options, std::ostream& out, std::ostream& err) {
    row(out, "SOURCE", "WHAT");
    const std::vector<std::string> cameras = drivers::cameras::capturingCameras();
    for (const std::string& name : cameras) {
        std::string why;
        if (auto camera = drivers::cameras::describeCamera(name, &why)) listCamera(out, name, *camera);
        else row(out, name, "camera, not answering: " + why);
    }
    if (cameras.empty()) row(out, "(no camera)", "no V4L2 capture device in " + drivers::cameras::deviceFolder().string());

    std::string why;
    const std::vector<XScreen> screens = xScreens(&why);
    for (const XScreen& screen : screens)
        row(out, "x11grab:" + screen.name, "X screen, " + std::to_string(screen.width) + "x" + std::to_string(screen.height));
    if (screens.empty()) row(out, "(no X screen)", why);

    if (options.devices.settings.empty()) {
        row(out, "(no settings file)", "");
        listSaneSources(out, err);
        return 0;
    }
    std::ostringstream complaints;
    DeviceOptions devices = options.devices;
    devices.source.clear();
    devices.warn = [&err](const std::string& line) { err << "qm5host: " << line << "\n"; };
    if (!installDevices(devices, complaints)) {
        err << complaints.str();
        return 1;
    }
    const std::string file = options.devices.settings.string();
    bool any = false;
    for (const char* driver : {"qm5", "overlay"}) {
        const std::map<std::string, std::string> settings = win16::mci::driverOptions(driver);
        auto source = settings.find("source");
        if (source == settings.end()) continue;
        row(out, withoutPassword(source->second), std::string("[") + driver + "] source= of " + file);
        any = true;
    }
    if (!any) row(out, "pattern", "the board's test pattern: " + file + " names no source");
    listSaneSources(out, err);
    return 0;
}

}  // namespace qm5host
