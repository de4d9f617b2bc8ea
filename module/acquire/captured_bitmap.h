// The bitmap file that the capture dialog had the driver save into tempFileName:
// opened, checked and left positioned at its first pixel row for Continue.
#pragma once

// Run by Start once the capture dialog has ended with OK, on a PersistentBlock
// whose first 20 bytes Start has cleared. On success the file, the row buffer and
// the colour table (if any) are recorded in the PersistentBlock, the host block
// holds the image size and pendingResult is 0. Every refusal is shown (but for a
// missing row buffer) and leaves its code in pendingResult; a file that fails a
// check is closed again, since only a recorded handle reaches Finish.
//
// fileRowStride is negative for a top-down file: its magnitude is the bytes of
// one row, its sign tells Continue that the first row in the file is the top one.
void OpenCapturedBitmap(void);
