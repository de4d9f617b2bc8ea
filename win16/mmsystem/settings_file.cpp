// loadSettings: the registry from a settings file in INI form. Section and key
// names compare regardless of case; values are kept as written (they may be
// paths). A file with any line out of form changes nothing.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <ini.h>

#include "mmsystem/command_words.h"
#include "mmsystem/driver_registry.h"
#include "win16/mci_driver.h"

namespace win16::mci {

namespace {

// Hands inih one line at a time and counts them, so that the handler knows
// the line it is called for.
struct SettingsReader {
    std::string text;
    size_t at = 0;
    int line = 0;
    bool lineTooLong = false;
    Settings settings;
    int errorLine = 0;
    std::string error;
};

char* readLine(char* buffer, int size, void* stream) {
    auto& reader = *static_cast<SettingsReader*>(stream);
    if (reader.at >= reader.text.size()) return nullptr;
    size_t end = reader.text.find('\n', reader.at);
    end = end == std::string::npos ? reader.text.size() : end + 1;
    ++reader.line;
    // inih would read the rest of a long line as a line of its own.
    if (end - reader.at > size_t(size - 1)) {
        reader.lineTooLong = true;
        return nullptr;
    }
    std::memcpy(buffer, reader.text.data() + reader.at, end - reader.at);
    buffer[end - reader.at] = '\0';
    reader.at = end;
    return buffer;
}

int takeSetting(void* user, const char* section, const char* name, const char* value) {
    auto& reader = *static_cast<SettingsReader*>(user);
    auto refuse = [&](std::string why) {
        if (reader.errorLine == 0) {
            reader.errorLine = reader.line;
            reader.error = std::move(why);
        }
        return 0;
    };
    std::string sectionName = lowerCase(section);
    std::string key = lowerCase(name);
    if (sectionName.empty()) return refuse("\"" + key + "\" stands before any [section]");
    if (sectionName == "mci") {
        std::string driver = lowerCase(value);
        if (driver.empty()) return refuse("device type \"" + key + "\" names no driver");
        reader.settings.deviceTypes[key] = driver;
    } else {
        reader.settings.options[sectionName][key] = value;
    }
    return 1;
}

bool readWholeFile(const std::string& path, std::string& text, std::string& why) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
    if (std::ferror(file.get())) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// Options for drivers and not one device type: a file that sets up nothing a
// program can open, most likely for want of its [mci] section.
std::string withoutDeviceTypes(const Settings& settings) {
    if (!settings.deviceTypes.empty() || settings.options.empty()) return {};
    std::string sections;
    for (const auto& [driver, options] : settings.options) sections += (sections.empty() ? "[" : ", [") + driver + "]";
    return "driver sections (" + sections + ") but no [mci] section, so no MCI device type is named";
}

}  // namespace

bool loadSettings(const std::string& path, std::string* error, std::string* warning) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    SettingsReader reader;
    std::string why;
    if (!readWholeFile(path, reader.text, why)) return fail("cannot read the settings file: " + why);
    if (reader.text.find('\0') != std::string::npos) return fail("not a settings file (it holds NUL bytes)");

    int firstBad = ini_parse_stream(readLine, &reader, takeSetting, &reader);
    if (reader.lineTooLong) return fail("line " + std::to_string(reader.line) + ": longer than " + std::to_string(INI_MAX_LINE - 2) + " characters");
    if (firstBad > 0) {
        std::string reason = firstBad == reader.errorLine ? reader.error : "expected [section] or key=value";
        return fail("line " + std::to_string(firstBad) + ": " + reason);
    }
    if (firstBad < 0) return fail("cannot read the settings file");
    if (warning) *warning = withoutDeviceTypes(reader.settings);
    applySettings(reader.settings);
    return true;
}

}  // namespace win16::mci
