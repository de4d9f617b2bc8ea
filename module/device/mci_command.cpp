// The MCI command composer.
//
// Every command has the form verb + lead + device + " " + argument + " " and
// then each value followed by one blank, so that a command always ends in a
// blank and an empty argument leaves two. The board's driver is reached only
// through an open of "vorqm5" under the alias VorrelQM5; everything after that
// is addressed by the name in moduleData.deviceType.
#include "device/mci_command.h"
#include "host/module_data.h"
#include "win16/mmsystem.h"

#define commandTextSize 256
#define numberTextSize 32

static const char boardAlias[] = "VorrelQM5";
static const char overlayDevice[] = "Overlay";

// Appends text to a command of at most 255 characters. A text that does not fit
// leaves the command cut and answers FALSE: such a command is never sent. It
// reads no further into text than the command has room for, so an unterminated
// deviceType cannot run past its buffer.
static BOOL AppendText(LPSTR command, LPCSTR text)
{
    int used = lstrlen(command);
    int i;

    for (i = 0; text[i] != '\0'; i++) {
        if (used + i >= commandTextSize - 1) {
            command[used + i] = '\0';
            return FALSE;
        }
        command[used + i] = text[i];
    }
    command[used + i] = '\0';
    return TRUE;
}

static BOOL AppendValue(LPSTR command, LONG value)
{
    char numberText[numberTextSize];

    wsprintf(numberText, "%ld", value);
    return AppendText(command, numberText) && AppendText(command, " ");
}

static BOOL ComposeCommand(LPSTR command, LPCSTR verb, LPCSTR lead, LPCSTR argument)
{
    command[0] = '\0';
    return AppendText(command, verb) && AppendText(command, lead)
        && AppendText(command, moduleData.deviceType) && AppendText(command, " ")
        && AppendText(command, argument) && AppendText(command, " ");
}

// The reply starts empty so that a driver that writes nothing reads as no numbers.
static DWORD SendCommand(LPCSTR command, LPSTR reply)
{
    reply[0] = '\0';
    return mciSendString(command, reply, commandTextSize, 0);
}

static BOOL IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A decimal number as strtol reads it in base 10: leading white space, an
// optional sign, digits; a value beyond the 32-bit range gives the nearest
// limit. Where no digit stands the result is 0 and *position does not move, so
// every later read also gives 0.
static LONG ReadNumber(LPCSTR* position)
{
    LPCSTR p = *position;
    BOOL negative = FALSE;
    DWORD limit;
    DWORD magnitude = 0;
    DWORD digit;

    while (IsBlank(*p))
        p++;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        p++;
    }
    if (*p < '0' || *p > '9')
        return 0;

    limit = negative ? 0x80000000UL : 0x7FFFFFFFUL;
    for (; *p >= '0' && *p <= '9'; p++) {
        digit = (DWORD)(*p - '0');
        if (magnitude > (limit - digit) / 10)
            magnitude = limit;
        else
            magnitude = magnitude * 10 + digit;
    }
    *position = p;
    return negative ? (LONG)(0 - magnitude) : (LONG)magnitude;
}

static void ReadReplyNumbers(LPCSTR reply, LONG replyCount, LONG* replyValues)
{
    LPCSTR position = reply;
    LONG k;

    for (k = 0; k < replyCount; k++)
        replyValues[k] = ReadNumber(&position);
}

// Every open tries the board's driver first, even after an earlier fallback.
// Only a missing device name or driver (263, 266, whole 32-bit values) moves to
// the generic device, which then stays in use whatever its own open answers.
static DWORD OpenDevice(LPCSTR verb, LPCSTR argument, LONG valueCount, LONG value1)
{
    char command[commandTextSize];
    char reply[commandTextSize];
    DWORD result;

    lstrcpy(moduleData.deviceType, boardAlias);
    if (!ComposeCommand(command, verb, " vorqm5 Alias ", argument)
        || (valueCount >= 1 && !AppendValue(command, value1)))
        return MCIERR_PARAM_OVERFLOW;

    result = SendCommand(command, reply);
    if (result != MCIERR_INVALID_DEVICE_NAME && result != MCIERR_CANNOT_LOAD_DRIVER)
        return result;

    lstrcpy(moduleData.deviceType, overlayDevice);
    if (!ComposeCommand(command, verb, " ", argument)
        || (valueCount >= 1 && !AppendValue(command, value1)))
        return MCIERR_PARAM_OVERFLOW;
    return SendCommand(command, reply);
}

// The generic device may want the bitmap format spelt out; each form is one
// try whose failure is dropped. A form too long to send counts as failed.
static BOOL SaveFormSucceeds(LPCSTR command, LPCSTR form, LPSTR reply)
{
    char alternative[commandTextSize];

    lstrcpy(alternative, command);
    return AppendText(alternative, form) && SendCommand(alternative, reply) == 0;
}

DWORD SendMciCommand(LPCSTR verb, LPCSTR argument, LONG replyCount, LONG* replyValues,
                     LONG valueCount, LONG value1, LONG value2, LONG value3, LONG value4)
{
    char command[commandTextSize];
    char reply[commandTextSize];
    LONG values[4];
    LONG k;
    DWORD result;

    if (verb == NULL)
        verb = "";
    if (argument == NULL)
        argument = "";

    if (lstrcmp(verb, "Open") == 0)
        return OpenDevice(verb, argument, valueCount, value1);

    if (!ComposeCommand(command, verb, " ", argument))
        return MCIERR_PARAM_OVERFLOW;

    if (lstrcmp(verb, "Save") == 0 && lstrcmp(moduleData.deviceType, overlayDevice) == 0) {
        if (SaveFormSucceeds(command, " DIB", reply))
            return 0;
        if (SaveFormSucceeds(command, " Format Windows Bitmap 24", reply))
            return 0;
    }

    values[0] = value1;
    values[1] = value2;
    values[2] = value3;
    values[3] = value4;
    for (k = 0; k < 4 && k < valueCount; k++) {
        if (!AppendValue(command, values[k]))
            return MCIERR_PARAM_OVERFLOW;
    }

    result = SendCommand(command, reply);
    if (result != 0)
        return result;

    if (replyValues != NULL)
        ReadReplyNumbers(reply, replyCount, replyValues);
    return 0;
}
