// mciSendString: reads a command string, opens devices through the registry's
// drivers and routes every other command to the open device it names.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "kernel/trace.h"
#include "mmsystem/command_words.h"
#include "mmsystem/device_table.h"
#include "mmsystem/driver_errors.h"
#include "mmsystem/driver_registry.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"

namespace win16::mci {

namespace {

// The original's command buffers held 255 characters; a longer command is
// refused whole, never cut, so no truncated command reaches a device.
constexpr size_t maxCommandLength = 255;

// "parent N": a window handle in decimal, nothing else.
bool readWindowHandle(const std::string& word, HWND& window) {
    // Five characters are enough for 65535, and the cap keeps the sum at 99999 at most, so it
    // cannot overflow before the range check below refuses values such as 65536.
    if (word.empty() || word.size() > 5) return false;
    unsigned long value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    if (value > 0xFFFF) return false;
    window = HWND(value);
    return true;
}

// The keywords the MCI layer itself reads from an open; every word also goes
// to the driver, which may know more.
DWORD readOpenKeywords(OpenRequest& request) {
    const std::vector<std::string>& words = request.words;
    for (size_t i = 0; i < words.size(); ++i) {
        bool last = i + 1 == words.size();
        if (isKeyword(words[i], "alias")) {
            if (last) return MCIERR_MISSING_PARAMETER;
            // Stepping past the value keeps it from being read as a keyword itself: in "alias
            // style" the alias is the word "style". Words that match no keyword are passed over
            // without an error.
            request.alias = words[++i];
            if (request.alias.empty()) return MCIERR_MISSING_PARAMETER;
        } else if (isKeyword(words[i], "style")) {
            if (last) return MCIERR_MISSING_PARAMETER;
            const std::string& style = words[++i];
            if (isKeyword(style, "child")) {
                // Each style clears the other, so the last one given wins and the two flags are
                // never both set here.
                request.child = true;
                request.popup = false;
            } else if (isKeyword(style, "popup")) {
                request.popup = true;
                request.child = false;
            } else {
                return MCIERR_UNRECOGNIZED_KEYWORD;
            }
        } else if (isKeyword(words[i], "parent")) {
            if (last) return MCIERR_MISSING_PARAMETER;
            if (!readWindowHandle(words[++i], request.parent)) return MCIERR_BAD_INTEGER;
        }
    }
    return 0;
}

// Needs at least two words, which sendCommand has checked. The driver is chosen before the name is
// reserved, so an unknown device type never occupies a name.
DWORD openDevice(std::string_view text, std::vector<std::string>& words) {
    OpenRequest request;
    request.text = std::string(text);
    request.deviceType = lowerCase(words[1]);
    request.words.assign(words.begin() + 2, words.end());
    if (DWORD error = readOpenKeywords(request)) return error;

    DriverChoice driver;
    if (DWORD error = chooseDriver(request.deviceType, driver)) return error;
    request.options = std::move(driver.options);

    bool byAlias = !request.alias.empty();
    // From a successful reserve on, any return or exception before complete() gives the name back
    // through the destructor.
    NameReservation name;
    if (DWORD error = name.reserve(byAlias ? request.alias : words[1], byAlias)) {
        trace("mciSendString: \"" + (byAlias ? request.alias : words[1]) + "\" is already open");
        return error;
    }
    std::unique_ptr<Device> device;
    // Runs without the table lock. Until complete() the entry has no device, so findDevice does
    // not return it, yet a second open of the same name is already refused.
    DWORD result = driver.open(request, device);
    if (result != 0) return result;
    if (!device) {
        trace("mciSendString: driver of \"" + request.deviceType + "\" answered an open without a device");
        return MCIERR_CANNOT_LOAD_DRIVER;
    }
    name.complete(std::move(device));
    return 0;
}

// Looks the device up, then runs the command under that entry's own lock, so a slow device holds
// up only its own callers.
DWORD routeCommand(std::string_view text, std::vector<std::string>& words, HWND callback, std::string& reply) {
    std::shared_ptr<OpenDevice> entry = findDevice(words[1]);
    if (!entry) {
        trace("mciSendString: \"" + words[1] + "\" is not open");
        return MCIERR_INVALID_DEVICE_NAME;
    }
    Command command;
    command.verb = lowerCase(words[0]);
    command.device = words[1];
    command.words.assign(words.begin() + 2, words.end());
    command.text = std::string(text);
    command.callback = callback;

    // Declared after `entry`, so it unlocks before the shared_ptr lets go of the entry that owns
    // the mutex. The mutex is recursive, so the device may send itself commands on this thread.
    std::unique_lock busy(entry->busy);
    // Closed by another caller between the look-up and now.
    if (entry->closed) return MCIERR_INVALID_DEVICE_NAME;
    DWORD result = entry->device->command(command, reply);
    // A close that fails leaves the device open and in the table. The flag is set while `busy` is
    // held, so a caller already waiting on the lock sees it as soon as it gets in.
    if (result == 0 && command.verb == "close") {
        entry->closed = true;
        removeDevice(entry);
    }
    return result;
}

// A lone "close" has a verb but no device, so it fails here, and both callees may index words[1]
// unchecked.
DWORD sendCommand(std::string_view text, HWND callback, std::string& reply) {
    std::vector<std::string> words;
    if (DWORD error = splitWords(text, words)) return error;
    if (words.empty()) return MCIERR_MISSING_COMMAND_STRING;
    if (words.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
    if (isKeyword(words[0], "open")) return openDevice(text, words);
    return routeCommand(text, words, callback, reply);
}

DWORD sendString(LPCSTR command, LPSTR reply, UINT replyLength, HWND callback) {
    // Done first, so that the early returns below leave an empty reply instead of old buffer
    // contents.
    if (reply && replyLength > 0) reply[0] = '\0';
    if (!command) return MCIERR_MISSING_COMMAND_STRING;
    // Looks at no more than 256 characters: 255 pass, and a result of 256 means too long, however
    // far the string goes on.
    size_t length = strnlen(command, maxCommandLength + 1);
    if (length > maxCommandLength) {
        win16::trace("mciSendString: command longer than 255 characters refused");
        return MCIERR_PARAM_OVERFLOW;
    }
    std::string answer;
    DWORD result;
    // Standard exceptions from drivers and devices become error codes here, and a partly written
    // answer is dropped. bad_alloc has to be caught first, since it derives from std::exception.
    try {
        result = sendCommand(std::string_view(command, length), callback, answer);
    } catch (const std::bad_alloc&) {
        answer.clear();
        result = MCIERR_OUT_OF_MEMORY;
    } catch (const std::exception& failure) {
        win16::trace(std::string("mciSendString: the device failed: ") + failure.what());
        answer.clear();
        result = MCIERR_HARDWARE;
    }
    if (reply && replyLength > 0) {
        // One byte is kept for the terminator: a 10-character answer in an 8-byte buffer is cut to
        // 7, and the result code does not change.
        size_t kept = std::min<size_t>(answer.size(), replyLength - 1);
        std::memcpy(reply, answer.data(), kept);
        reply[kept] = '\0';
    }
    return result;
}

}  // namespace

}  // namespace win16::mci

// The scope has to exist before the command runs, as it sets aside the pending text of any outer
// command on this thread. answered() then stores this command's text for mciGetErrorString, and
// the destructor puts the outer one back.
extern "C" DWORD mciSendString(LPCSTR command, LPSTR reply, UINT replyLength, HWND callback) {
    win16::mci::DriverErrorScope driverText;
    DWORD result = win16::mci::sendString(command, reply, replyLength, callback);
    driverText.answered(result);
    return result;
}
