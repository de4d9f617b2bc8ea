// The driver registry as mciSendString and the settings file see it.
#pragma once

#include <map>
#include <string>

#include "win16/mci_driver.h"

namespace win16::mci {

using Options = std::map<std::string, std::string>;

// What an open needs from the registry, copied out so that the driver runs
// without the lock.
struct DriverChoice {
    DriverOpen open;
    Options options;
};

// 0 and the driver of `deviceType`; MCIERR_INVALID_DEVICE_NAME when the type is
// not in the registry, MCIERR_CANNOT_LOAD_DRIVER when its driver is not registered.
DWORD chooseDriver(const std::string& deviceType, DriverChoice& choice);

// Device types and driver options as a settings file gives them; names in lower case.
struct Settings {
    std::map<std::string, std::string> deviceTypes;  // device type -> driver name
    std::map<std::string, Options> options;          // driver name -> its options
};

// Adds the settings to the registry in one step; entries already there stay
// unless the settings name them again.
void applySettings(const Settings& settings);

}  // namespace win16::mci
