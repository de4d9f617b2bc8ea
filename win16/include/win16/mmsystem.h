// MMSYSTEM: the MCI command-string interface.
#pragma once

#include "win16/windows.h"

#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_KEYWORD (MCIERR_BASE + 3)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_OUT_OF_MEMORY (MCIERR_BASE + 8)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_MISSING_COMMAND_STRING (MCIERR_BASE + 11)
#define MCIERR_BAD_INTEGER (MCIERR_BASE + 14)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_DEVICE_NOT_OPEN (MCIERR_BASE + 21)
#define MCIERR_DUPLICATE_ALIAS (MCIERR_BASE + 33)
#define MCIERR_MISSING_DEVICE_NAME (MCIERR_BASE + 36)
#define MCIERR_NO_CLOSING_QUOTE (MCIERR_BASE + 38)
#define MCIERR_FILE_NOT_SAVED (MCIERR_BASE + 30)
#define MCIERR_PARAM_OVERFLOW (MCIERR_BASE + 63)
// A driver's own codes, whose texts are the driver's (win16/mci_driver.h).
#define MCIERR_CUSTOM_DRIVER_BASE (MCIERR_BASE + 256)
#define MCIERR_CUSTOM_DRIVER_LAST (MCIERR_BASE + 511)

extern "C" {
// Sends a command string; 0 or an MCI error. The reply, cut to replyLength - 1
// characters, goes to `reply` when it is not null.
WIN16_API DWORD mciSendString(LPCSTR command, LPSTR reply, UINT replyLength, HWND callback);
// The text of an MCI error code, cut to length - 1 bytes (never inside a
// character); FALSE (and an empty text) for an unknown code. A driver's own
// code has the text its driver gave with the thread's last answer.
WIN16_API BOOL mciGetErrorString(DWORD error, LPSTR text, UINT length);
}
