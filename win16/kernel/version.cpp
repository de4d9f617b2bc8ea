// GetVersion: Windows 3.10 on DOS 6.22 unless the host or a test says otherwise.
#include <atomic>

#include "kernel/injected_faults.h"
#include "win16/automation.h"

namespace {

constexpr WORD kDosVersion = 0x0616;  // 6.22: major in the high byte
constexpr WORD kDefaultWindowsVersion = 0x0A03;  // 3.10: minor in the high byte

std::atomic<WORD> windowsVersion{kDefaultWindowsVersion};

}  // namespace

extern "C" DWORD GetVersion(void) { return MAKELONG(windowsVersion.load(), kDosVersion); }

namespace win16::kernel {
void restoreDefaultVersion() { windowsVersion = kDefaultWindowsVersion; }
}  // namespace win16::kernel

namespace win16::automation {
void setWindowsVersion(int major, int minor) {
    windowsVersion = WORD(BYTE(major) | (WORD(BYTE(minor)) << 8));
}
}  // namespace win16::automation
