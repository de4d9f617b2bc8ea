/*
 * Turns a device's settings into faults applied around its commands. read() parses the options
 * once; afterwards before() can answer a command with a result code or delay it, and after() can
 * shorten the file a successful save wrote. A result of 0 means no failure throughout, so a stored
 * failure code is never 0. A save told to fail is neither delayed nor shortened, because its
 * failure is answered first.
 */
#include "video/misbehaviour.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "video/frame_file.h"
#include "video/option_number.h"
#include "win16/mmsystem.h"

namespace drivers::video {
namespace {

constexpr const char* kVerbs[] = {"open", "where", "status", "window", "save", "close"};
// Long enough to look hung to a person, short enough to be no hang.
constexpr int kLongestSaveDelayMs = 60000;
// A second a frame is slow enough to starve any loop; more would only stall it.
constexpr int kLongestFrameDelayMs = 1000;

// An MCI result as written in a settings file: a 32-bit value, signed or not, never 0.
bool readCode(const std::string& text, DWORD* code) {
    char* end = nullptr;
    errno = 0;
    // Parsed in 64 bits so that both spellings of a code fit: -31020 and 4294936276 give the same
    // DWORD.
    long long number = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || number == 0 || number < INT32_MIN || number > UINT32_MAX)
        return false;
    *code = DWORD(number);
    return true;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool readFailures(const std::string& list, std::map<std::string, DWORD>* failures, std::string* why) {
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        item = trimmed(item);
        size_t colon = item.find(':');
        // Without a colon, find gives npos and the whole item is the verb; "save:-31020" splits at
        // index 4 into save and -31020.
        std::string verb = trimmed(item.substr(0, colon));
        bool known = false;
        for (const char* name : kVerbs) known = known || win16::mci::isKeyword(verb, name);
        if (!known)
            return *why = "fail=" + list + ": \"" + verb + "\" is none of open, where, status, window, save, close",
                   false;
        // failureOf looks verbs up by exact match, so the key is stored in lower case. A verb
        // listed twice keeps its last code.
        for (char& c : verb) c = char(std::tolower(static_cast<unsigned char>(c)));
        DWORD code = verb == "save" ? kDibCannotWrite : DWORD(MCIERR_HARDWARE);
        if (colon != std::string::npos && !readCode(trimmed(item.substr(colon + 1)), &code))
            return *why = "fail=" + list + ": \"" + trimmed(item.substr(colon + 1)) +
                          "\" is no MCI result (a nonzero whole number of 32 bits)",
                   false;
        (*failures)[verb] = code;
    }
    // Reached with an empty list, from which getline takes no item.
    if (failures->empty()) return *why = "fail= names no command", false;
    return true;
}

}  // namespace

// Stops at the first bad option. Values read before it stay in the object, so a caller drops the
// object on false, as openFromSettings does.
bool Misbehaviour::read(const std::map<std::string, std::string>& options, std::string* why) {
    auto option = [&](const char* name) -> const std::string* {
        auto it = options.find(name);
        return it == options.end() ? nullptr : &it->second;
    };
    if (const std::string* list = option("fail"); list && !readFailures(*list, &failures_, why)) return false;
    int ms = 0;
    if (const std::string* delay = option("save-delay")) {
        if (!readWholeNumber("save-delay", *delay, 0, kLongestSaveDelayMs, &ms, why)) return false;
        saveDelay_ = std::chrono::milliseconds(ms);
    }
    if (const std::string* delay = option("frame-delay")) {
        if (!readWholeNumber("frame-delay", *delay, 0, kLongestFrameDelayMs, &ms, why)) return false;
        frameDelay_ = std::chrono::milliseconds(ms);
    }
    if (const std::string* bytes = option("short-save")) {
        int kept = 0;
        if (!readWholeNumber("short-save", *bytes, 0, INT_MAX, &kept, why)) return false;
        shortSave_ = kept;
    }
    return true;
}

DWORD Misbehaviour::failureOf(const std::string& verb) const {
    auto it = failures_.find(verb);
    return it == failures_.end() ? 0 : it->second;
}

DWORD Misbehaviour::before(const win16::mci::Command& command) const {
    if (DWORD failure = failureOf(command.verb)) return failure;
    // Sleeps on the calling thread, before the file is touched.
    if (command.verb == "save" && saveDelay_.count() > 0) std::this_thread::sleep_for(saveDelay_);
    return 0;
}

DWORD Misbehaviour::after(const win16::mci::Command& command, DWORD result) const {
    if (result != 0 || command.verb != "save" || !shortSave_ || command.words.empty()) return result;
    // A board that reports success for a file it did not finish; a file
    // already shorter stays as it is.
    struct stat info;
    const char* path = command.words[0].c_str();
    if (::stat(path, &info) != 0) return kDibCannotWrite;
    // truncate would pad a shorter file with zeros, hence the size test: with short-save=1000, a
    // file of 1078 bytes is cut to 1000 and one of 800 is left alone.
    if (info.st_size > *shortSave_ && ::truncate(path, off_t(*shortSave_)) != 0) return kDibCannotWrite;
    return 0;
}

}  // namespace drivers::video
