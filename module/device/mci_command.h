// The one road to the video board: composes an MCI command string from a verb,
// an argument text and up to four numbers, addresses it to the device named by
// moduleData.deviceType, sends it and reads numbers back from the reply.
#pragma once

#include "win16/windows.h"

// Returns the result of the last mciSendString made: 0, or an MCI or driver
// error to hand on unchanged to AppendMciErrorText and ReportError.
//
// "Open" (exactly) opens the board's driver under the alias VorrelQM5 and falls
// back to the generic "Overlay" device when that driver is missing; it carries
// value1 at most and never reads its reply. Every other verb carries the first
// valueCount values (at most four) and, on success, reads up to replyCount
// numbers into replyValues; on failure replyValues keeps what the caller put
// there. A command that would not fit in 255 characters is not sent: the result
// is MCIERR_PARAM_OVERFLOW.
DWORD SendMciCommand(LPCSTR verb, LPCSTR argument, LONG replyCount, LONG* replyValues,
                     LONG valueCount, LONG value1, LONG value2, LONG value3, LONG value4);
