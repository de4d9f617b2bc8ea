// Start until the capture dialog exists: it succeeds and does nothing. The file
// checks that follow the dialog's OK are OpenCapturedBitmap's.
#include "acquire/phases.h"

void Start(void)
{
}
