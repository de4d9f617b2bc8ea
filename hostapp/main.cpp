// qm5host: a stand-in image editor that loads acquisition modules and drives them.
#include <CLI/CLI.hpp>
#include <cctype>
#include <iostream>

#include "commands.h"
#include "win16/mci_driver.h"
#include "module_loader.h"
#include "progress.h"

namespace {

constexpr const char* kModuleHelp =
    "The module file (default: the first acquisition module in --plugins, beside qm5host, "
    "then in ../lib/qm5capture/plugins)";

}  // namespace

int main(int argc, char** argv) {
    using namespace qm5host;
    CLI::App app{"qm5host: loads QM5 acquisition modules and drives them as the image editor does"};
    app.require_subcommand(1);

    DeviceOptions devices;
    app.add_option("--settings", devices.settings,
                   "A settings file: its [mci] section says which MCI device types exist")
        ->check(CLI::ExistingFile);
    std::vector<std::filesystem::path> plugins;
    app.add_option("--plugins", plugins,
                   "A folder of modules, searched before the default ones; may be given again")
        ->check(CLI::ExistingDirectory);

    InfoOptions info;
    auto* infoCommand = app.add_subcommand("info", "Show a module's names, exports, resources and menu title");
    infoCommand->add_option("--module", info.module, kModuleHelp);
    infoCommand->add_option("--dump", info.dump, "Write one resource's raw bytes to standard output, e.g. PIMI/1");

    ListOptions list;
    auto* listCommand = app.add_subcommand("list", "List the acquisition modules found, by their Acquire menu titles");
    listCommand->add_option("folders", list.folders, "Folders to search (default: qm5host's own folder)");

    CallOptions call;
    std::string version;
    auto* callCommand = app.add_subcommand("call", "Call the module's entry point once and show what it wrote");
    callCommand->add_option("--module", call.module, kModuleHelp);
    callCommand->add_option("--selector", call.selector, "0 About, 1 Start, 2 Continue, 3 Finish, 4 Prepare")->required();
    callCommand->add_option("--offer", call.offer, "The host's memory offer in bytes (maxData)");
    callCommand->add_option("--width", call.width, "The image width the host puts in imageSize");
    callCommand->add_option("--windows-version", version, "The Windows version GetVersion reports, e.g. 3.0 or 3.10");

    AboutOptions about;
    std::string screen;
    auto* aboutCommand = app.add_subcommand("about", "Show the module's About box headless and close it with a click");
    aboutCommand->add_option("--module", about.module, kModuleHelp);
    aboutCommand->add_option("--screen", screen, "The screen size, WIDTHxHEIGHT (default 1024x768; with --window the desktop's)");
    aboutCommand->add_option("--screenshot", about.screenshot, "Save the screen as PNG once the box is shown");
    aboutCommand->add_flag("--window", about.window, "Show the box in a desktop window; the user closes it");

    MciOptions mci;
    auto* mciCommand = app.add_subcommand("mci", "Send MCI command strings and show each result and reply");
    mciCommand->add_option("--source", devices.source, "The video source: pattern (default) or an image file");
    mciCommand->add_option("commands", mci.commands, "Command strings, each one argument")->required();

    AcquireOptions acquire;
    std::string acquireScreen;
    auto* acquireCommand =
        app.add_subcommand("acquire", "Run a whole acquisition, the capture dialog headless, and write the image");
    acquireCommand->add_option("-o,--output", acquire.output, "The image file: .png, .bmp or .ppm (default capture.png)");
    std::string press = "ok", device = "vorqm5";
    acquireCommand->add_option("--press", press, "The button pressed in the capture dialog: ok (default) or cancel")
        ->check(CLI::IsMember({"ok", "cancel"}, CLI::ignore_case));
    acquireCommand->add_option("--source", devices.source, "The video source: pattern (default) or an image file");
    acquireCommand
        ->add_option("--device", device,
                     "vorqm5: the board and the overlay device (default); overlay: only the overlay device")
        ->check(CLI::IsMember({"vorqm5", "overlay"}, CLI::ignore_case));
    acquireCommand->add_option("--screen", acquireScreen, "The screen size, WIDTHxHEIGHT (default 1024x768; with --window the desktop's)");
    acquireCommand->add_option("--screenshot", acquire.screenshot, "Save the screen as PNG before the button is pressed");
    acquireCommand->add_option("--module", acquire.module, kModuleHelp);
    acquireCommand->add_flag("--window", acquire.window,
                             "Show the capture dialog in a desktop window; the user presses OK or Cancel");

    CLI11_PARSE(app, argc, argv);

    for (std::filesystem::path* module : {&info.module, &call.module, &about.module, &acquire.module})
        if (module->empty()) *module = findAcquisitionModule(plugins);
    list.plugins = plugins;
    if (devices.settings.empty()) {
        devices.settings = installedSettingsPath();
        devices.installedSettings = !devices.settings.empty();
    }

    if (*acquireCommand) {
        if (!acquireScreen.empty()) {
            acquire.screen = parseScreenSize(acquireScreen);
            if (!acquire.screen) {
                std::cerr << "qm5host: --screen takes WIDTHxHEIGHT, for example 800x600\n";
                return 2;
            }
        }
        for (std::string* word : {&press, &device})
            for (char& c : *word) c = char(std::tolower(static_cast<unsigned char>(c)));
        acquire.press = press == "cancel" ? DialogPress::Cancel : DialogPress::Ok;
        acquire.device = device == "overlay" ? DeviceChoice::OverlayOnly : DeviceChoice::Board;
        acquire.devices = devices;
        acquire.showProgress = standardErrorIsTerminal();
        return runAcquire(acquire, std::cout, std::cerr);
    }

    if (*mciCommand) {
        if (!installDevices(devices, std::cerr)) return 1;
        int status = runMci(mci, std::cout, std::cerr);
        win16::mci::closeAllDevices();
        return status;
    }

    if (*aboutCommand) {
        if (!screen.empty()) {
            about.screen = parseScreenSize(screen);
            if (!about.screen) {
                std::cerr << "qm5host: --screen takes WIDTHxHEIGHT, for example 800x600\n";
                return 2;
            }
        }
        return runAbout(about, std::cout, std::cerr);
    }

    if (*infoCommand) return runInfo(info, std::cout, std::cerr);
    if (*listCommand) return runList(list, std::cout, std::cerr);
    if (!version.empty()) {
        call.windowsVersion = parseWindowsVersion(version);
        if (!call.windowsVersion) {
            std::cerr << "qm5host: --windows-version takes MAJOR.MINOR, for example 3.0 or 3.10\n";
            return 2;
        }
    }
    return runCall(call, std::cout, std::cerr);
}
