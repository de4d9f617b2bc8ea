// qm5host: a stand-in image editor that loads acquisition modules and drives them.
#include <CLI/CLI.hpp>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>

#include "commands.h"
#include "progress.h"
#include "qm5/zeroed_bytes.h"
#include "qm5host/module_loader.h"
#include "win16/automation.h"
#include "win16/mci_driver.h"

namespace {

using namespace qm5host;

// Shared by info, call, about and acquire. The search order in this text is the one
// loadAcquisitionModule follows, so the two have to change together.
constexpr const char* kModuleHelp =
    "The module file (default: the first acquisition module in --plugins, beside qm5host, "
    "then in the installed plug-ins folder)";
constexpr const char* kSourceHelp =
    "The video source: pattern (default), a BMP or PNG image, a video file, a stream's URL, "
    "or a capture device (/dev/video0, v4l2:/dev/video0, x11grab::0.0, lavfi:testsrc2)";
constexpr const char* kScreenHelp = "The screen size, WIDTHxHEIGHT (default 1024x768; with --window the desktop's)";

// Everything the command line can say, and the subcommand it chose.
struct CommandLine {
    // The options registered on this parser keep references to the fields below, so the struct has
    // to stay where it is from the first add function until parsing is over.
    CLI::App app{"qm5host: loads QM5 acquisition modules and drives them as the image editor does"};
    // --settings and --source write here directly. fillDefaults copies the result into the acquire
    // and sources options, while mci reads this one itself.
    DeviceOptions devices;
    std::vector<std::filesystem::path> plugins;

    // The parser owns the subcommands; these are plain pointers into it, set by the add functions.
    // runChosenCommand dereferences them without a null check, so main has to register the
    // subcommands before it dispatches.
    CLI::App* infoCommand = nullptr;
    InfoOptions info;
    CLI::App* listCommand = nullptr;
    ListOptions list;
    CLI::App* callCommand = nullptr;
    CallOptions call;
    // Held as text until convertTexts parses it: read as a floating-point number, 3.10 would be
    // the same as 3.1.
    std::string windowsVersion;
    CLI::App* aboutCommand = nullptr;
    AboutOptions about;
    std::string aboutScreen;
    CLI::App* mciCommand = nullptr;
    MciOptions mci;
    CLI::App* acquireCommand = nullptr;
    AcquireOptions acquire;
    std::string acquireScreen;
    // The defaults of `press` and `device` are spelled as in the lists their options accept,
    // because fillDefaults compares the words exactly.
    std::string press = "ok";
    std::string device = "vorqm5";
    CLI::App* sourcesCommand = nullptr;
    SourcesOptions sources;
};

void addSharedOptions(CommandLine& line) {
    // Exactly one subcommand is required: with none or two the parse fails. runChosenCommand
    // relies on this when it falls through to its last case.
    line.app.require_subcommand(1);
    line.app
        .add_option("--settings", line.devices.settings,
                    "A settings file: its [mci] section says which MCI device types exist")
        ->check(CLI::ExistingFile);
    line.app
        .add_option("--plugins", line.plugins,
                    "A folder of modules, searched before the default ones; may be given again")
        ->check(CLI::ExistingDirectory);
}

void addInfoCommand(CommandLine& line) {
    auto* command = line.app.add_subcommand("info", "Show a module's names, exports, resources and menu title");
    command->add_option("--module", line.info.module, kModuleHelp);
    command->add_option("--dump", line.info.dump, "Write one resource's raw bytes to standard output, e.g. PIMI/1");
    line.infoCommand = command;
}

void addListCommand(CommandLine& line) {
    auto* command =
        line.app.add_subcommand("list", "List the acquisition modules found, by their Acquire menu titles");
    // A name without dashes makes this positional: the folders follow the word list directly. They
    // are kept apart from --plugins, which reaches the command through fillDefaults.
    command->add_option("folders", line.list.folders, "Folders to search (default: qm5host's own folder)");
    line.listCommand = command;
}

void addCallCommand(CommandLine& line) {
    auto* command = line.app.add_subcommand("call", "Call the module's entry point once and show what it wrote");
    CallOptions& call = line.call;
    command->add_option("--module", call.module, kModuleHelp);
    command->add_option("--selector", call.selector, "0 About, 1 Start, 2 Continue, 3 Finish, 4 Prepare")->required();
    command->add_option("--offer", call.offer, "The host's memory offer in bytes (maxData)");
    command->add_option("--width", call.width, "The image width the host puts in imageSize");
    command->add_option("--windows-version", line.windowsVersion,
                        "The Windows version GetVersion reports, e.g. 3.0 or 3.10");
    line.callCommand = command;
}

void addAboutCommand(CommandLine& line) {
    auto* command = line.app.add_subcommand("about", "Show the module's About box headless and close it");
    AboutOptions& about = line.about;
    command->add_option("--module", about.module, kModuleHelp);
    command->add_option("--screen", line.aboutScreen, kScreenHelp);
    command->add_option("--screenshot", about.screenshot, "Save the screen as PNG once the box is shown");
    command->add_flag("--window", about.window, "Show the box in a desktop window; the user closes it");
    line.aboutCommand = command;
}

void addMciCommand(CommandLine& line) {
    auto* command = line.app.add_subcommand("mci", "Send MCI command strings and show each result and reply");
    command->add_option("--source", line.devices.source, kSourceHelp);
    // Positional and required, so a run with no command string ends in the parser, before runMci's
    // own check. The shell has to quote a command to keep it one argument: "open vorqm5 alias q"
    // is one command, but without the quotes it would be four.
    command->add_option("commands", line.mci.commands, "Command strings, each one argument")->required();
    line.mciCommand = command;
}

void addAcquireCommand(CommandLine& line) {
    auto* command =
        line.app.add_subcommand("acquire", "Run a whole acquisition, the capture dialog headless, and write the image");
    AcquireOptions& acquire = line.acquire;
    command->add_option("-o,--output", acquire.output,
                        "The image file: .png, .bmp or .ppm (default capture.png); with --count, a name numbered by "
                        "%d or %0Nd, as in frame-%03d.png");
    // The option is kept in a variable because --every names it as a prerequisite: an interval
    // given without --count is a parse error.
    auto* count = command->add_option("--count", acquire.count,
                                      "Acquisitions one after another, the source held open across them (default 1)");
    command
        ->add_option("--every", acquire.everySeconds,
                     "Seconds from the start of one acquisition to the next (default 0: at once)")
        ->needs(count);
    command
        ->add_option("--png-level", acquire.pngLevel,
                     "PNG compression, 0 (none) to 9 (smallest, slowest); default " +
                         std::to_string(qm5::png::kDefaultLevel) + ", fast")
        ->check(CLI::Range(0, 9));
    command->add_flag("--sync", acquire.sync, "Wait until the image is on the disk before reporting it written");
    // In any case; the transform leaves the word as the list spells it.
    command->add_option("--press", line.press, "The button pressed in the capture dialog: ok (default) or cancel")
        ->transform(CLI::IsMember({"ok", "cancel"}, CLI::ignore_case));
    // Writes the same field as mci's --source; the two cannot collide, since one run has one
    // subcommand.
    command->add_option("--source", line.devices.source, kSourceHelp);
    command
        ->add_option("--device", line.device,
                     "vorqm5: the board and the overlay device (default); overlay: only the overlay device")
        ->transform(CLI::IsMember({"vorqm5", "overlay"}, CLI::ignore_case));
    command->add_option("--screen", line.acquireScreen, kScreenHelp);
    command->add_option("--screenshot", acquire.screenshot,
                        "Save the screen as PNG before the button is pressed; numbered as -o with --count");
    command->add_option("--module", acquire.module, kModuleHelp);
    command->add_flag("--window", acquire.window,
                      "Show the capture dialog in a desktop window; the user presses OK or Cancel");
    line.acquireCommand = command;
}

void addSourcesCommand(CommandLine& line) {
    line.sourcesCommand = line.app.add_subcommand(
        "sources", "List the capture devices present (formats, controls), the X screens and the settings' sources");
}

// An empty value is never what an option means: taken as the default, a typo
// in a script ("--source $SOURCE" with nothing in it) would pass unseen.
int refuseEmptyValues(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        // CLI11 gives flags a type size of 0; they take no value that could be empty.
        if (option->get_type_size() == 0) continue;  // a flag
        // An option that takes several values is checked value by value, so one empty folder among
        // several --plugins is enough to refuse the run.
        for (const std::string& value : option->results()) {
            if (!value.empty()) continue;
            std::cerr << "qm5host: " << option->get_name() << " takes a value; an empty one is refused\n";
            return 2;
        }
    }
    // Called without arguments, get_subcommands gives the subcommands that were parsed, so the
    // recursion covers the options of the chosen one after the shared ones.
    for (const CLI::App* command : app.get_subcommands())
        if (int status = refuseEmptyValues(*command)) return status;
    return 0;
}

// The texts CLI11 takes as they come and qm5host reads itself: each becomes its
// typed option, or the run ends with status 2 and what the option takes.
int convertTexts(CommandLine& line) {
    struct Text {
        const std::string& text;
        std::function<bool(const std::string&)> convert;
        const char* complaint;
    };
    // `screen` is a reference to a field of `line`, so the function returned here stays valid
    // after screenInto has ended. The assignment yields the optional itself, which converts to
    // false when the text was not a size, and that is how the loop below learns of a refusal.
    auto screenInto = [](std::optional<ScreenSize>& screen) {
        return [&screen](const std::string& text) { return bool(screen = parseScreenSize(text)); };
    };
    const Text texts[] = {
        {line.aboutScreen, screenInto(line.about.screen), "--screen takes WIDTHxHEIGHT, for example 800x600"},
        {line.acquireScreen, screenInto(line.acquire.screen), "--screen takes WIDTHxHEIGHT, for example 800x600"},
        {line.windowsVersion,
         [&line](const std::string& text) { return bool(line.call.windowsVersion = parseWindowsVersion(text)); },
         "--windows-version takes MAJOR.MINOR, for example 3.0 or 3.10"},
    };
    for (const Text& t : texts) {
        // An empty text means the option was not given, because refuseEmptyValues has already
        // turned away an empty value that was typed; the typed option then keeps its default.
        // Otherwise convert stores the result as a side effect: with "--screen 800x600" it returns
        // true and the loop moves on.
        if (t.text.empty() || t.convert(t.text)) continue;
        std::cerr << "qm5host: " << t.complaint << "\n";
        return 2;
    }
    return 0;
}

// What the command line left open: the module to drive and the MCI devices.
// The module found is handed back loaded, for the command to find in memory;
// none found, the default path stands in, so that the load names what is missing.
std::unique_ptr<ModuleHandle> fillDefaults(CommandLine& line) {
    // Finding the module loads every candidate until one answers: once is enough.
    std::unique_ptr<ModuleHandle> found;
    // Kept apart from `found`, which is also null after a search that found nothing; without it
    // such a search would be repeated for the next empty path.
    bool searched = false;
    for (std::filesystem::path* module : {&line.info.module, &line.call.module, &line.about.module,
                                          &line.acquire.module}) {
        // A module named with --module is left as it is. The paths still empty get the same
        // answer, whichever subcommand was chosen.
        if (!module->empty()) continue;
        if (!searched) found = loadAcquisitionModule(line.plugins);
        searched = true;
        *module = found ? found->path() : defaultModulePath();
    }
    line.list.plugins = line.plugins;
    // Settings named by the user win. The installed file is looked for only without them, and the
    // flag is set only when there is one, so installDevices can tell the two origins apart.
    if (line.devices.settings.empty()) {
        line.devices.settings = installedSettingsPath();
        line.devices.installedSettings = !line.devices.settings.empty();
    }
    // The option's transform has already brought "CANCEL" or "Cancel" to the list's lower-case
    // spelling, so an exact comparison is enough. The same holds for the device below.
    line.acquire.press = line.press == "cancel" ? DialogPress::Cancel : DialogPress::Ok;
    line.acquire.device = line.device == "overlay" ? DeviceChoice::OverlayOnly : DeviceChoice::Board;
    // These are copies, so they have to come after the settings path is filled in above; a later
    // change to line.devices would reach mci but neither acquire nor sources.
    line.acquire.devices = line.devices;
    line.sources.devices = line.devices;
    line.acquire.showProgress = standardErrorIsTerminal();
    return found;
}

// The command strings may open a device and leave it open, so the devices are closed here once the
// last has been answered, whether or not they succeeded. The status of runMci is saved first and
// passed on; if the devices cannot be installed, nothing is sent and the status is 1.
int runMciCommands(const CommandLine& line) {
    if (!installDevices(line.devices, std::cerr)) return 1;
    int status = runMci(line.mci, std::cout, std::cerr);
    win16::mci::closeAllDevices();
    return status;
}

// A CLI11 subcommand converts to true when it was given on the command line. Six of the seven are
// tested and call is what remains, so a new subcommand needs its own test here or it would run as
// call.
int runChosenCommand(const CommandLine& line) {
    if (*line.acquireCommand) return runAcquire(line.acquire, std::cout, std::cerr);
    if (*line.mciCommand) return runMciCommands(line);
    if (*line.sourcesCommand) return runSources(line.sources, std::cout, std::cerr);
    if (*line.aboutCommand) return runAbout(line.about, std::cout, std::cerr);
    if (*line.infoCommand) return runInfo(line.info, std::cout, std::cerr);
    if (*line.listCommand) return runList(line.list, std::cout, std::cerr);
    return runCall(line.call, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    addSharedOptions(line);
    addInfoCommand(line);
    addListCommand(line);
    addCallCommand(line);
    addAboutCommand(line);
    addMciCommand(line);
    addAcquireCommand(line);
    addSourcesCommand(line);
    // This macro returns from main by itself on a parse error, and also for --help, with the exit
    // code CLI11 chooses.
    CLI11_PARSE(line.app, argc, argv);
    qm5::RecycledBlocks recycled;

    // Empty values have to be refused before the conversion, which takes an empty text for an
    // option not given. Both checks end the run with status 2, before any module is loaded.
    if (int status = refuseEmptyValues(line.app)) return status;
    if (int status = convertTexts(line)) return status;
    // Held until main returns, so the module stays loaded while the command loads it again by its
    // path; dropping the handle sooner would make that a second load from the file.
    const std::unique_ptr<ModuleHandle> found = fillDefaults(line);
    try {
        return runChosenCommand(line);
    } catch (const std::exception& error) {
        // The records a host hands a module live in global memory, which can run out.
        std::cerr << "qm5host: " << error.what() << "\n";
        // Status 1 marks a run that failed, as against 2 for a command line that was refused.
        return 1;
    }
}
