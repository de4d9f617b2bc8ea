// The open devices, by the name they are addressed by (the alias, or the
// device type as written when opened without one).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "win16/mci_driver.h"

namespace win16::mci {

// One open device. The table lock is never held while the device runs: a
// caller keeps the entry alive by its shared_ptr and takes `busy`, which
// serialises the device's commands yet lets the device send its own. A closed
// entry is out of the table and refuses commands; the device goes with its
// last holder.
struct OpenDevice {
    std::string name;
    std::recursive_mutex busy;
    std::unique_ptr<Device> device;  // null while its open runs
    bool closed = false;
};

// Holds a name while its driver opens, so that two opens of one name cannot
// both succeed; the name is given back unless the open is completed.
class NameReservation {
public:
    // 0, or MCIERR_DUPLICATE_ALIAS (byAlias) or MCIERR_DEVICE_OPEN when the name is in use.
    DWORD reserve(const std::string& name, bool byAlias);
    void complete(std::unique_ptr<Device> device);
    ~NameReservation();

private:
    std::shared_ptr<OpenDevice> entry_;
    bool completed_ = false;
};

// The open device of that name, regardless of case; null when none is.
std::shared_ptr<OpenDevice> findDevice(const std::string& name);

// Takes a device out of the table after a successful close.
void removeDevice(const std::shared_ptr<OpenDevice>& entry);

}  // namespace win16::mci
