// Continue: one row of the captured bitmap per call, read straight into the row
// buffer that the host takes as its data, with progress and the host's abort test
// first. The file is read strictly in sequence, so its position always matches
// rowsDelivered.
#include "acquire/phases.h"
#include "device/error_report.h"
#include "host/describe_image.h"
#include "host/module_data.h"
#include "host/result_codes.h"
#include "qm5/plugin_interface.h"

static void FailRow(void)
{
    moduleData.pendingResult = resultRowUnread;
    ReportError(resultRowUnread, "The image data of the temporary file could not be read.",
                moduleData.persistent.tempFileName);
}

void Continue(void)
{
    PersistentBlock* state = &moduleData.persistent;
    FarPtr<AcquireRecord> recordPointer = far_cast<AcquireRecord>(moduleData.hostBlock);
    AcquireRecord* record;
    LONG height;
    LONG start;
    LONG count;
    LONG rowBytes;
    BOOL topDown;
    HFILE file;

    moduleData.pendingResult = resultSuccess;

    // The record is resolved once between the host's procedures, as a 16-bit
    // compiler loaded its segment once; each procedure may have freed it, so it
    // is resolved again after each and faults if it is gone.
    record = &*recordPointer;
    height = record->imageSize.v;
    start = state->rowsDelivered;
    if (start > height)
        start = height;
    count = start < height ? 1 : 0;

    // A bottom-up file, the usual kind, gives the bottom row first; a top-down one
    // the top row. The end of the image has bottom equal to top either way.
    topDown = state->fileRowStride < 0;
    record->theRect.left = 0;
    record->theRect.right = record->imageSize.h;
    if (topDown) {
        record->theRect.top = (int16_t)(WORD)start;
        record->theRect.bottom = (int16_t)(WORD)(start + count);
    } else {
        record->theRect.top = (int16_t)(WORD)((WORD)height - (WORD)start - 1);
        record->theRect.bottom = (int16_t)(WORD)((WORD)height - (WORD)start + (WORD)count - 1);
    }

    record->progressProc(start, height);
    record = &*recordPointer;
    if (LOBYTE(record->abortProc()) != 0) {
        moduleData.pendingResult = resultCancelled;
        return;
    }
    state->rowsDelivered = (LONG)((DWORD)state->rowsDelivered + 1);
    record = &*recordPointer;

    if (count == 0) {
        record->data = nullptr;
        DescribeImage(recordPointer);
        return;
    }

    // Without a successful Start there is no row to give: the host hears that the
    // read failed rather than being handed no image as a finished one.
    file = (HFILE)LOWORD(state->fileHandle);
    if (state->rowBuffer == nullptr || file == 0) {
        record->data = nullptr;
        FailRow();
        return;
    }

    // The whole row in one read: rows of frames wider than 21844 pixels exceed
    // what a 16-bit count can ask for.
    record->data = state->rowBuffer;
    rowBytes = topDown ? (LONG)(0 - (DWORD)state->fileRowStride) : state->fileRowStride;
    if (_hread(file, state->rowBuffer.get(), rowBytes) != rowBytes) {
        FailRow();
        return;
    }

    DescribeImage(recordPointer);
}
