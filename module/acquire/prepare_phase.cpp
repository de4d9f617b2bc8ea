// Prepare: the first call of an acquisition. It tells the host what image is
// coming, settles how much of the host's memory the module uses and refuses
// Windows before 3.10. It touches nothing that outlives the call.
#include "acquire/phases.h"
#include "device/error_report.h"
#include "host/describe_image.h"
#include "host/module_data.h"
#include "host/result_codes.h"

#define prepareMemoryLimit 0x10500UL  // 66816 bytes

void Prepare(void)
{
    FarPtr<AcquireRecord> record = far_cast<AcquireRecord>(moduleData.hostBlock);
    DWORD version;
    BYTE major;
    BYTE minor;

    moduleData.pendingResult = resultSuccess;
    DescribeImage(record);

    // The offer is unsigned: one with the top bit set is plenty, not negative.
    if (record->maxData >= prepareMemoryLimit)
        record->maxData = prepareMemoryLimit;
    else
        moduleData.pendingResult = resultNoMemory;

    version = GetVersion();
    major = LOBYTE(version);
    minor = HIBYTE(version);
    if (major < 3 || (major == 3 && minor < 10)) {
        moduleData.pendingResult = resultOldWindows;
        ReportError(resultOldWindows, "The plugin does not work on this version of Windows.", "");
    }
}
