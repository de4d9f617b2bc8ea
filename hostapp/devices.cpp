// The MCI devices of a qm5host run.
#include <ostream>

#include "drivers/drivers.h"
#include "qm5host/devices.h"
#include "win16/mci_driver.h"

namespace qm5host {

bool installDevices(const DeviceOptions& options, std::ostream& err) {
    registerStandardDrivers();
    beginVideoWaiting(options.abandon, options.waitedBefore);
    // The default devices go in only when no settings file is named, so a file stands in their
    // place.
    if (options.settings.empty()) {
        installDefaultDevices();
    } else {
        std::string why;
        if (!win16::mci::loadSettings(options.settings.string(), &why)) {
            err << "qm5host: " << options.settings.string() << ": " << why << "\n";
            return false;
        }
    }
    // Set after the settings file or the defaults, so this source is the last one given to either
    // driver, whatever the file said.
    if (!options.source.empty()) {
        for (const char* driver : {"qm5", "overlay"}) win16::mci::setDriverOption(driver, "source", options.source);
    }
    readyDevices();
    return true;
}

}  // namespace qm5host
