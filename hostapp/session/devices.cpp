// The MCI devices of a qm5host run.
#include <ostream>

#include "drivers/drivers.h"
#include "qm5host/devices.h"
#include "win16/mci_driver.h"

namespace qm5host {

bool installDevices(const DeviceOptions& options, std::ostream& err) {
    registerStandardDrivers();
    beginVideoWaiting(options.abandon, options.waitedBefore);
    if (options.settings.empty()) {
        installDefaultDevices();
    } else {
        std::string why, warning;
        if (!win16::mci::loadSettings(options.settings.string(), &why, &warning)) {
            err << "qm5host: " << options.settings.string() << ": " << why << "\n";
            return false;
        }
        // Else the module meets no board and no overlay device, and says only that.
        if (!warning.empty()) {
            std::string line = options.settings.string() + ": " + warning + "; the board needs one: [mci] vorqm5=qm5 (and overlay=overlay)";
            if (options.warn) options.warn(line);
            else err << "qm5host: " << line << "\n";
        }
    }
    if (!options.source.empty()) {
        for (const char* driver : {"qm5", "overlay"}) win16::mci::setDriverOption(driver, "source", options.source);
    }
    return true;
}

}  // namespace qm5host
