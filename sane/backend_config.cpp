/*
 * Reads the backend's settings file into a BackendConfig. configFolders() gives the search order,
 * loadBackendConfig() opens the first usable file there, and readBackendConfig() goes through it
 * line by line. Each line loses its comment and outer blanks, then its keyword, and the remainder
 * goes to the take function for that keyword. Those functions share one contract: true once the
 * value is stored in the config, false with the reason in `why` and the config unchanged, so a bad
 * line costs only itself.
 */
#include "backend_config.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "debug.h"
#include "own_installation.h"

namespace qm5sane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "qm5.conf";
constexpr const char* kSystemFolder = "/etc/sane.d";

// Carriage return counts as a blank, so a file with CRLF line ends reads the same. Text of blanks
// alone gives an empty string.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A comment starts at a # that begins the line or follows a blank, outside
// quotes: a URL's fragment (a#b) stays part of it.
std::string withoutComment(const std::string& line) {
    // The quote state starts afresh on each line and follows every double quote, so in `source
    // "Door #2" /dev/video0 # hall` the first # is kept and the second starts the comment.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

// The first word, or a "quoted phrase", taken off the front of `rest`.
bool takeWord(std::string& rest, std::string& word, std::string& why) {
    // On success `rest` is left trimmed, so callers can test it for emptiness or store it as it
    // stands.
    rest = trimmed(rest);
    if (rest.empty()) return why = "a value is missing", false;
    if (rest[0] == '"') {
        const size_t close = rest.find('"', 1);
        if (close == std::string::npos) return why = "a quote is not closed", false;
        word = rest.substr(1, close - 1);
        rest = trimmed(rest.substr(close + 1));
        return true;
    }
    const size_t end = rest.find_first_of(" \t");
    // The word is copied before `rest` is overwritten. With no blank left, `end` is npos: the word
    // takes everything and `rest` becomes empty.
    word = rest.substr(0, end);
    rest = end == std::string::npos ? "" : trimmed(rest.substr(end));
    return true;
}

bool yesOrNo(const std::string& value, bool& into, std::string& why) {
    // The comma expression assigns first and then returns its right-hand side. `into` is untouched
    // on any other word, so the default or an earlier line's value stands.
    if (strcasecmp(value.c_str(), "yes") == 0) return into = true, true;
    if (strcasecmp(value.c_str(), "no") == 0) return into = false, true;
    return why = "\"" + value + "\" is neither yes nor no", false;
}

bool sameLabel(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool takeSource(BackendConfig& config, std::string rest, std::string& why) {
    std::string label;
    if (!takeWord(rest, label, why)) return false;
    if (label.empty()) return why = "the label is empty", false;
    // iscntrl is defined only for unsigned char values and EOF, hence the cast: a UTF-8 byte in a
    // plain char may be negative.
    if (std::any_of(label.begin(), label.end(), [](char c) { return std::iscntrl(uint8_t(c)); }))
        return why = "the label holds a control character", false;
    // Labels are compared without regard to case throughout, so "Default" is refused as well, and
    // "Door" after "door" counts as a repeat.
    if (sameLabel(label, "default") || sameLabel(label, "pattern"))
        return why = "\"" + label + "\" is the backend's own label", false;
    for (const ConfiguredSource& s : config.sources)
        if (sameLabel(s.label, label)) return why = "the label \"" + label + "\" came before", false;
    if (rest.empty()) return why = "the source of \"" + label + "\" is missing", false;
    // What follows the label is stored whole, blanks and quotes included: only the label is taken
    // as a word.
    config.sources.push_back({label, rest});
    return true;
}

bool takeFolder(BackendConfig& config, std::string rest, std::string& why) {
    std::string folder;
    if (!takeWord(rest, folder, why)) return false;
    if (folder.empty() || folder[0] != '/') return why = "a folder is named by its absolute path", false;
    std::error_code ec;
    // canonical resolves links and `..` and fails on a path that doesn't exist, so what is stored
    // is the real folder at the time of reading. The error_code overloads turn a failure into a
    // refused line instead of an exception.
    fs::path resolved = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(resolved, ec)) return why = "there is no folder " + folder, false;
    config.folders.push_back(resolved.string());
    return true;
}

bool takeDialog(BackendConfig& config, const std::string& value, std::string& why) {
    // The match is exact, case included. A later dialog line replaces an earlier one, whereas
    // sources, folders and schemes add up.
    for (const char* way : {"press-ok", "press-cancel", "window"})
        if (value == way) return config.dialog = value, true;
    return why = "\"" + value + "\" is neither press-ok, press-cancel nor window", false;
}

bool takeScheme(BackendConfig& config, const std::string& value, std::string& why) {
    std::string scheme = value;
    // Lowered before the checks and the storing, so `HTTP` is kept as `http` and `File` is caught
    // by the refusal of file below.
    for (char& c : scheme) c = char(std::tolower(uint8_t(c)));
    const bool wellFormed = !scheme.empty() && std::isalpha(uint8_t(scheme[0])) &&
                            std::all_of(scheme.begin(), scheme.end(), [](char c) {
                                return std::isalnum(uint8_t(c)) || c == '+' || c == '-' || c == '.';
                            });
    if (!wellFormed) return why = "\"" + value + "\" is not a URL scheme", false;
    if (scheme == "file") return why = "files are allowed by folder lines, not by a scheme", false;
    config.schemes.push_back(scheme);
    return true;
}

}  // namespace

std::vector<fs::path> configFolders() {
    std::vector<fs::path> usual;
    // The installation's own folder comes first and so wins over the system one, which is added
    // only if it isn't the same path.
    if (auto installed = ownInstallation()) usual.push_back(installed->saneConfigFolder());
    if (std::find(usual.begin(), usual.end(), fs::path(kSystemFolder)) == usual.end()) usual.emplace_back(kSystemFolder);
    const char* named = std::getenv("SANE_CONFIG_DIR");
    if (!named) return usual;
    std::vector<fs::path> folders;
    std::stringstream list(named);
    // Empty items are skipped, so a leading or doubled colon adds nothing. getline yields no item
    // after a final colon, so that case is tested on the text itself: `/a:` gives /a and then the
    // usual folders, `/a` gives /a alone, and a variable set but empty gives no folder at all.
    for (std::string item; std::getline(list, item, ':');)
        if (!item.empty()) folders.emplace_back(item);
    const std::string text(named);
    if (!text.empty() && text.back() == ':') folders.insert(folders.end(), usual.begin(), usual.end());
    return folders;
}

BackendConfig readBackendConfig(std::istream& in, const std::function<void(const std::string&)>& complain) {
    BackendConfig config;
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        // Counted before blank and comment lines are skipped, so the number in a complaint is the
        // line's place in the file.
        ++number;
        std::string line = trimmed(withoutComment(raw));
        if (line.empty()) continue;
        std::string keyword, why;
        // The line isn't empty here, so this fails only on an unclosed quote. The keyword then
        // stays empty and ends in the last branch as an unknown setting.
        takeWord(line, keyword, why);
        bool taken = false;
        if (keyword == "source") taken = takeSource(config, line, why);
        else if (keyword == "cameras") taken = yesOrNo(line, config.cameras, why);
        else if (keyword == "free-text") taken = yesOrNo(line, config.freeText, why);
        else if (keyword == "folder") taken = takeFolder(config, line, why);
        else if (keyword == "scheme") taken = takeScheme(config, line, why);
        else if (keyword == "dialog") taken = takeDialog(config, line, why);
        else why = "there is no setting \"" + keyword + "\"";
        if (!taken) complain("line " + std::to_string(number) + ": " + why + "; the line is left out");
    }
    return config;
}

BackendConfig loadBackendConfig() {
    for (const fs::path& folder : configFolders()) {
        const fs::path file = folder / kFileName;
        std::error_code ec;
        // Not a FIFO, which would keep the front end waiting.
        if (!fs::is_regular_file(file, ec)) continue;
        // A file that exists but won't open doesn't end the search: the next folder gets its turn.
        // The first one that opens is the only one read, with no merging across folders.
        std::ifstream in(file);
        if (!in) {
            debug(1, file.string() + " cannot be read");
            continue;
        }
        debug(2, "the backend's configuration from " + file.string());
        return readBackendConfig(in, [&file](const std::string& line) { debug(1, file.string() + ": " + line); });
    }
    debug(2, std::string("no ") + kFileName + ": the settings' source and the test pattern are offered");
    return {};
}

}  // namespace qm5sane
