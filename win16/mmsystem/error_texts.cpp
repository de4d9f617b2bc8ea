// mciGetErrorString: this platform's own text for every error its MCI layer
// returns, and a driver's text for a code of its own (mmsystem/driver_errors.h).
// Codes a driver returns outside that range (the board's bitmap errors) have
// no text here: their meaning belongs to whoever reads the driver's results.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "mmsystem/driver_errors.h"
#include "win16/mmsystem.h"

namespace {

// The text pointers refer to string literals, which live as long as the program, so the table owns
// nothing and frees nothing.
struct ErrorText {
    DWORD code;
    const char* text;
};

// Searched from the top, and the first row with the code wins: a second row for the same code
// would never be read. A code without a row, such as the 0 of a successful command, makes the
// look-up answer FALSE.
const ErrorText errorTexts[] = {
    {MCIERR_INVALID_DEVICE_ID, "Invalid MCI device ID. Use the ID returned when opening the MCI device."},
    {MCIERR_UNRECOGNIZED_KEYWORD, "The driver cannot recognize the specified command parameter."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The driver cannot recognize the specified command."},
    {MCIERR_HARDWARE, "There is a problem with your media device. Make sure it is working correctly or contact the device manufacturer."},
    {MCIERR_INVALID_DEVICE_NAME, "The specified device is not open or is not recognized by MCI."},
    {MCIERR_OUT_OF_MEMORY, "Not enough memory available for this task. Quit one or more applications to increase available memory, and then try again."},
    {MCIERR_DEVICE_OPEN, "The device is already open. Open it under an alias to use it again."},
    {MCIERR_CANNOT_LOAD_DRIVER, "There is an undetectable problem in loading the specified device driver."},
    {MCIERR_MISSING_COMMAND_STRING, "No command was specified."},
    {MCIERR_BAD_INTEGER, "An integer in the command was invalid or missing."},
    {MCIERR_MISSING_PARAMETER, "The specified command requires a parameter. Please supply one."},
    {MCIERR_DEVICE_NOT_OPEN, "The device is not open. Open it before sending it commands."},
    {MCIERR_FILE_NOT_SAVED, "The file was not saved. Make sure your system has sufficient disk space or has an intact network connection."},
    {MCIERR_DUPLICATE_ALIAS, "The specified alias is already being used in this application. Use a unique alias."},
    {MCIERR_MISSING_DEVICE_NAME, "No device name was given. Name the device after the command."},
    {MCIERR_NO_CLOSING_QUOTE, "A quotation mark in the command is not closed."},
    {MCIERR_PARAM_OVERFLOW, "The command is too long: MCI commands hold at most 255 characters."},
};

// `text` into the buffer of `length` bytes, cut where a UTF-8 character
// starts, so that a driver's text never ends in half a character.
void copyCut(std::string_view text, LPSTR into, UINT length) {
    size_t kept = std::min<size_t>(text.size(), length - 1);
    if (kept < text.size())
        while (kept > 0 && (uint8_t(text[kept]) & 0xC0) == 0x80) --kept;
    std::memcpy(into, text.data(), kept);
    into[kept] = '\0';
}

}  // namespace

extern "C" BOOL mciGetErrorString(DWORD error, LPSTR text, UINT length) {
    if (!text || length == 0) return FALSE;
    text[0] = '\0';
    for (const ErrorText& entry : errorTexts) {
        if (entry.code != error) continue;
        copyCut(entry.text, text, length);
        return TRUE;
    }
    std::string driverText;
    if (!win16::mci::driverErrorText(error, driverText)) return FALSE;
    copyCut(driverText, text, length);
    return TRUE;
}
