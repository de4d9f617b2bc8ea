// Start: a temporary name, the capture dialog, then the checks of the bitmap
// the driver saved. Only this phase creates the acquisition's resources; Finish
// gives them back and deletes both temporary files.
#include "acquire/captured_bitmap.h"
#include "acquire/phases.h"
#include "device/error_report.h"
#include "host/entry_point.h"
#include "host/module_data.h"
#include "host/result_codes.h"
#include "qm5/plugin_interface.h"
#include "ui/capture_dialog.h"

#define tempDriveDefault 0
#define tempUniqueNew 0

void Start(void)
{
    PersistentBlock* state = &moduleData.persistent;
    FarPtr<AcquireRecord> record = far_cast<AcquireRecord>(moduleData.hostBlock);
    int nameLength;

    moduleData.pendingResult = resultSuccess;
    record->imageSize.v = 0;
    record->imageSize.h = 0;
    ClearAcquisitionFields();
    record->data = nullptr;

    // The platform creates the empty TMP file; the driver saves the frame
    // beside it under the same name ending in BMP.
    GetTempFileName(tempDriveDefault, "QM5", tempUniqueNew, state->tempFileName);
    nameLength = lstrlen(state->tempFileName);
    if (nameLength < 3) {
        // Without a name there is nothing to save into: say so now rather
        // than let the dialog's save and the checks fail on an empty name.
        state->tempFileName[0] = '\0';
        moduleData.pendingResult = resultTempNotMade;
        ReportError(resultTempNotMade, "The temporary file could not be created.", "");
        return;
    }
    state->tempFileName[nameLength - 3] = 'B';

    if (!RunCaptureDialog())
        return;
    moduleData.pendingResult = resultSuccess;

    OpenCapturedBitmap();
}
