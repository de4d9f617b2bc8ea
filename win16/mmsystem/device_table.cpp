// Device instances in one table, for every caller of the process.
#include "mmsystem/device_table.h"

#include <algorithm>
#include <vector>

#include "mmsystem/command_words.h"
#include "mmsystem/mci_lock.h"
#include "win16/mmsystem.h"

namespace win16::mci {

namespace {

// In the order of opening; names are unique regardless of case, reserved ones included.
std::vector<std::shared_ptr<OpenDevice>>& table() {
    static std::vector<std::shared_ptr<OpenDevice>> devices;
    return devices;
}

// Call with the lock held.
std::vector<std::shared_ptr<OpenDevice>>::iterator entryNamed(const std::string& name) {
    return std::find_if(table().begin(), table().end(), [&](const auto& entry) { return sameName(entry->name, name); });
}

void takeOut(const std::shared_ptr<OpenDevice>& entry) {
    auto& devices = table();
    devices.erase(std::remove(devices.begin(), devices.end(), entry), devices.end());
}

}  // namespace

DWORD NameReservation::reserve(const std::string& name, bool byAlias) {
    std::lock_guard hold(mciLock());
    if (entryNamed(name) != table().end()) return byAlias ? MCIERR_DUPLICATE_ALIAS : MCIERR_DEVICE_OPEN;
    entry_ = std::make_shared<OpenDevice>();
    entry_->name = name;
    table().push_back(entry_);
    return 0;
}

void NameReservation::complete(std::unique_ptr<Device> device) {
    std::lock_guard hold(mciLock());
    entry_->device = std::move(device);
    completed_ = true;
}

NameReservation::~NameReservation() {
    if (!entry_ || completed_) return;
    std::lock_guard hold(mciLock());
    takeOut(entry_);
}

std::shared_ptr<OpenDevice> findDevice(const std::string& name) {
    std::lock_guard hold(mciLock());
    auto found = entryNamed(name);
    if (found == table().end() || !(*found)->device) return nullptr;
    return *found;
}

void removeDevice(const std::shared_ptr<OpenDevice>& entry) {
    std::lock_guard hold(mciLock());
    takeOut(entry);
}

void closeAllDevices() {
    std::vector<std::shared_ptr<OpenDevice>> closing;
    {
        std::lock_guard hold(mciLock());
        auto& devices = table();
        // Names still being opened stay: their opens are running and finish them.
        for (auto it = devices.begin(); it != devices.end();) {
            if ((*it)->device) {
                closing.push_back(*it);
                it = devices.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Newest first, as a program would close them; a device in use elsewhere
    // is destroyed when that command returns.
    for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
        std::unique_lock busy((*it)->busy);
        (*it)->closed = true;
    }
    while (!closing.empty()) closing.pop_back();
}

int openDeviceCount() {
    std::lock_guard hold(mciLock());
    return int(std::count_if(table().begin(), table().end(), [](const auto& entry) { return entry->device != nullptr; }));
}

}  // namespace win16::mci
