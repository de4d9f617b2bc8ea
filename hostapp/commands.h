// The qm5host commands. Each writes its report to `out`, its complaints to `err`,
// and returns the process exit status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "qm5/png.h"
#include "qm5host/devices.h"
#include "qm5host/headless_dialog.h"

namespace qm5host {

struct InfoOptions {
    std::filesystem::path module;
    std::string dump;  // TYPE/NAME: write that resource's raw bytes instead
};
int runInfo(const InfoOptions& options, std::ostream& out, std::ostream& err);

struct ListOptions {
    std::vector<std::filesystem::path> folders;  // the default module folders when empty
    std::vector<std::filesystem::path> plugins = {};  // searched after `folders`
};
int runList(const ListOptions& options, std::ostream& out, std::ostream& err);

struct WindowsVersion {
    int major;
    int minor;
};
// "3.1" and "3.10" are both Windows 3.10: the minor number has two decimal places.
std::optional<WindowsVersion> parseWindowsVersion(const std::string& text);

struct CallOptions {
    std::filesystem::path module;
    int16_t selector = 0;
    uint32_t offer = 1048576;
    int16_t width = 0;
    std::optional<WindowsVersion> windowsVersion;
};
int runCall(const CallOptions& options, std::ostream& out, std::ostream& err);

struct ScreenSize {
    int16_t width;
    int16_t height;
};
// "800x600": a screen from 64 x 64 to 8192 x 8192 pixels.
std::optional<ScreenSize> parseScreenSize(const std::string& text);

// Sets the headless screen's size or opens the desktop window; 0, or the exit
// status after saying why not.
int setUpScreen(const std::optional<ScreenSize>& screen, bool window, const std::filesystem::path& screenshot,
                std::ostream& err);

struct AboutOptions {
    std::filesystem::path module;
    std::optional<ScreenSize> screen;
    std::filesystem::path screenshot;  // none when empty
    bool window = false;               // shown in a desktop window, closed by the user
};
int runAbout(const AboutOptions& options, std::ostream& out, std::ostream& err);

struct MciOptions {
    std::vector<std::string> commands;
};
int runMci(const MciOptions& options, std::ostream& out, std::ostream& err);

enum class DeviceChoice {
    Board,        // the board and the generic overlay device
    OverlayOnly,  // only the overlay device, so that the module falls back to it
};

// Whole acquisitions with the capture dialog headless: OK or Cancel is pressed
// once the video has run for a moment, and each image goes to its file.
// `count` acquisitions run one after another in this process, their starts
// `everySeconds` apart (the next at once when one takes longer), the source
// held open across them; `output` and `screenshot` are then numbered names
// (numbered_names.h), each acquisition's number taking the place of its %d.
struct AcquireOptions {
    std::filesystem::path module;
    std::filesystem::path output = "capture.png";
    long count = 1;
    double everySeconds = 0;
    DialogPress press = DialogPress::Ok;
    DeviceChoice device = DeviceChoice::Board;  // a settings file the user names wins over it
    DeviceOptions devices;
    std::optional<ScreenSize> screen;
    std::filesystem::path screenshot;  // none when empty; numbered as `output` is
    uint32_t offer = 4 * 1024 * 1024;
    bool showProgress = false;  // a bar on `err`, for a terminal
    bool window = false;        // the dialog in a desktop window, pressed by the user
    int pngLevel = qm5::png::kDefaultLevel;
    bool sync = false;
};
int runAcquire(const AcquireOptions& options, std::ostream& out, std::ostream& err);

// What could be a source here: the capture devices present (their formats
// and controls), the X screens, and the sources the settings file names.
struct SourcesOptions {
    DeviceOptions devices;  // the settings file
};
int runSources(const SourcesOptions& options, std::ostream& out, std::ostream& err);

}  // namespace qm5host
