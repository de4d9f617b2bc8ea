// The one lock of the MCI layer. It guards the driver registry and the device
// table; nobody holds it while a driver or a device runs, so a device may send
// commands of its own.
#pragma once

#include <mutex>

namespace win16::mci {

inline std::mutex& mciLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace win16::mci
