// MCI drivers: how the driver of a device type plugs into mciSendString, and the
// registry that says which device types exist, like the [mci] section of the
// original's settings.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win16/platform_api.h"
#include "win16/windows.h"

namespace win16::mci {

// True when `word` is `keyword`, compared regardless of case.
WIN16_API bool isKeyword(const std::string& word, const char* keyword);

// A command as a device receives it.
struct Command {
    std::string verb;                // in lower case: "where", "status", "window", "save", "close", ...
    std::string device;              // the alias or device name the command was addressed by
    std::vector<std::string> words;  // the words after the device name, as written
    std::string text;                // the whole command string as sent
    HWND callback;
};

// What a driver is given when one of its devices is opened.
struct OpenRequest {
    std::string deviceType;          // as the registry knows it, e.g. "vorqm5"
    std::string alias;               // empty without "alias"
    bool child = false;              // "style child"
    bool popup = false;              // "style popup"
    HWND parent = 0;                 // "parent N", 0 without
    std::vector<std::string> words;  // every word after the device type, for keywords the driver knows
    std::map<std::string, std::string> options;  // the driver's settings section, keys in lower case
    std::string text;                // the whole command string as sent
};

class Device {
public:
    virtual ~Device() = default;
    // Carries out every command but open. After a successful "close" the device
    // is destroyed. The reply is cut by mciSendString to the caller's length.
    virtual DWORD command(const Command& command, std::string& reply) = 0;
};

// A driver's own errors, MCIERR_CUSTOM_DRIVER_BASE to MCIERR_CUSTOM_DRIVER_LAST
// (512 to 767, high word 0), mean what their driver says, as on the original,
// where each driver kept the texts of its codes. A driver answers one as
// `return driverError(code, text);` from its open or a command: mciGetErrorString
// then gives `text` for `code` to the thread that sent the command, until that
// thread sends its next one. A text of at most 255 characters shows whole.
WIN16_API DWORD driverError(DWORD code, std::string text);

// Opens a device: 0 and the device, or an MCI error (the device stays empty).
using DriverOpen = std::function<DWORD(const OpenRequest& request, std::unique_ptr<Device>& device)>;

// Drivers this process can load, by driver name ("qm5", "overlay", "scripted").
// A device type whose driver is not registered answers 266 (cannot load driver).
WIN16_API void registerDriver(const std::string& driverName, DriverOpen open);
WIN16_API void unregisterDriver(const std::string& driverName);

// The registry. A device type that is not in it answers 263 (invalid device name).
WIN16_API void setDeviceType(const std::string& deviceType, const std::string& driverName);
WIN16_API void removeDeviceType(const std::string& deviceType);
WIN16_API void setDriverOption(const std::string& driverName, const std::string& key, const std::string& value);
// A driver's options as an open would hand them over (keys in lower case).
WIN16_API std::map<std::string, std::string> driverOptions(const std::string& driverName);
// The driver that serves a device type (in lower case); empty when the type is not in the registry.
WIN16_API std::string driverOf(const std::string& deviceType);
// No device types and no options; registered drivers stay.
WIN16_API void clearRegistry();
// Reads a settings file: an [mci] section of `devicetype=driver` lines, then a
// [driver] section per driver of `key=value` options, added to the registry
// over entries of the same names. False with a reason when the file cannot be
// read or is not in that form; the registry is then unchanged. `warning`, when
// given, gets one line for a file that a program can hardly have meant (driver
// sections without an [mci] section), else an empty text.
WIN16_API bool loadSettings(const std::string& path, std::string* error, std::string* warning = nullptr);

// Closes every open device, as a program's end does.
WIN16_API void closeAllDevices();
WIN16_API int openDeviceCount();

}  // namespace win16::mci

namespace win16 {

// The folder GetTempFileName makes its names in, for a driver to make ready
// what it will soon write there; empty when there is no safe one.
WIN16_API std::string temporaryFolder();

}  // namespace win16
