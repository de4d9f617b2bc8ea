// Which device types exist and which driver serves each, like the [mci] section
// of the original's settings. Every name is kept in lower case, so that
// "Overlay", "OVERLAY" and "overlay" are one device type.
#include "mmsystem/driver_registry.h"

#include "kernel/trace.h"
#include "mmsystem/command_words.h"
#include "mmsystem/mci_lock.h"
#include "win16/mmsystem.h"

namespace win16::mci {

namespace {

// The maps are joined by name: a deviceTypes value is the key into both drivers and options.
// Nothing checks that link when entries are added, so chooseDriver has to cope with a missing
// driver. Access is under mciLock.
struct Registry {
    std::map<std::string, DriverOpen> drivers;       // registered by the program; clearRegistry keeps them
    std::map<std::string, std::string> deviceTypes;  // device type -> driver name
    std::map<std::string, Options> options;          // driver name -> key -> value
};

// Built on first use, so it is ready even for a registration made during static initialisation.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void registerDriver(const std::string& driverName, DriverOpen open) {
    std::lock_guard hold(mciLock());
    registry().drivers[lowerCase(driverName)] = std::move(open);
}

// Device types naming this driver stay; choosing one then gives MCIERR_CANNOT_LOAD_DRIVER until
// the driver is registered again.
void unregisterDriver(const std::string& driverName) {
    std::lock_guard hold(mciLock());
    registry().drivers.erase(lowerCase(driverName));
}

void setDeviceType(const std::string& deviceType, const std::string& driverName) {
    std::lock_guard hold(mciLock());
    registry().deviceTypes[lowerCase(deviceType)] = lowerCase(driverName);
}

void removeDeviceType(const std::string& deviceType) {
    std::lock_guard hold(mciLock());
    registry().deviceTypes.erase(lowerCase(deviceType));
}

// Driver and key are folded, but the value keeps its case.
void setDriverOption(const std::string& driverName, const std::string& key, const std::string& value) {
    std::lock_guard hold(mciLock());
    registry().options[lowerCase(driverName)][lowerCase(key)] = value;
}

// Returns a copy, usable after the lock is released. Using find rather than [] keeps a query from
// adding an empty entry.
std::map<std::string, std::string> driverOptions(const std::string& driverName) {
    std::lock_guard hold(mciLock());
    auto options = registry().options.find(lowerCase(driverName));
    return options == registry().options.end() ? std::map<std::string, std::string>{} : options->second;
}

std::string driverOf(const std::string& deviceType) {
    std::lock_guard hold(mciLock());
    auto type = registry().deviceTypes.find(lowerCase(deviceType));
    return type == registry().deviceTypes.end() ? std::string() : type->second;
}

void clearRegistry() {
    std::lock_guard hold(mciLock());
    registry().deviceTypes.clear();
    registry().options.clear();
}

// Merges into what is there: a repeated key is overwritten, others stay. Names are stored as
// given, so they must already be in lower case for the lookups to find them.
void applySettings(const Settings& settings) {
    std::lock_guard hold(mciLock());
    Registry& r = registry();
    for (const auto& [type, driver] : settings.deviceTypes) r.deviceTypes[type] = driver;
    for (const auto& [driver, options] : settings.options)
        for (const auto& [key, value] : options) r.options[driver][key] = value;
}

// Goes from device type to driver name to open function, with a separate error for each missing
// link. On failure choice is left untouched.
DWORD chooseDriver(const std::string& deviceType, DriverChoice& choice) {
    std::lock_guard hold(mciLock());
    const Registry& r = registry();
    auto type = r.deviceTypes.find(lowerCase(deviceType));
    if (type == r.deviceTypes.end()) {
        trace("mciSendString: device type \"" + deviceType + "\" is not in the registry");
        return MCIERR_INVALID_DEVICE_NAME;
    }
    auto driver = r.drivers.find(type->second);
    // A driver registered with an empty function counts as not loaded.
    if (driver == r.drivers.end() || !driver->second) {
        trace("mciSendString: driver \"" + type->second + "\" of device type \"" + deviceType + "\" is not loaded");
        return MCIERR_CANNOT_LOAD_DRIVER;
    }
    // Copied out, so the caller can open the driver without holding the registry's lock.
    choice.open = driver->second;
    auto options = r.options.find(type->second);
    // Assigned even when the driver has no options, so a reused choice keeps none from an earlier
    // driver.
    choice.options = options == r.options.end() ? Options{} : options->second;
    return 0;
}

}  // namespace win16::mci
