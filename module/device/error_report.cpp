// Warning boxes, and the texts that explain an MCI or bitmap-driver result.
//
// Every text is built in a 256-byte buffer: 255 characters and the terminator.
#include "device/error_report.h"
#include "win16/mmsystem.h"

#define textBufferSize 256

static const char productTitle[] = "Vorrel QM5 Capture";

// Texts of the board driver's bitmap errors, -31049 to -31020. The driver's own
// texts say "Cant"; they are kept as it wrote them.
static const char* const dibErrorTexts[] = {
    "No error text available. ",
    "The image is not in the expected format. ",
    "No memory is available. ",
    "Cant read the image from the file. ",
    "There is a problem locking the image. ",
    "There is a problem opening the image. ",
    "Cant create the palette. ",
    "Cant get the graphics DC. ",
    "Cant create the bitmap. ",
    "The clipboard is busy. ",
    "There are no relevant clipboard formats. ",
    "The parameters were incorrect. ",
    "Cant set the DI Bits. ",
    "Cant get the DI Bits. ",
    "Cant find the file. ",
    "Cant write the image to the file. ",
};

#define firstDibError (-31049)
#define lastDibError (-31020)

// Indexed by code - firstDibError; 0 is the text for codes the driver never explained.
static const BYTE dibErrorTextIndex[lastDibError - firstDibError + 1] = {
    1, 2, 3, 4, 5, 6, 7,                        // -31049 .. -31043
    0,                                          // -31042
    8,                                          // -31041
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // -31040 .. -31027
    9, 10, 11, 12, 13, 14, 15,                  // -31026 .. -31020
};

static_assert(sizeof(dibErrorTexts) / sizeof(dibErrorTexts[0]) == 16);
static_assert(sizeof(dibErrorTextIndex) == 30);

// The box holds the message, the extra text if there is one, and the code line.
// When they cannot all fit in 255 characters, the code line stays whole and the
// message keeps as much as it can; the extra text gets what room is left.
void ReportError(LONG code, LPCSTR message, LPCSTR extraText)
{
    char title[textBufferSize];
    char body[textBufferSize];
    char codeLine[32];
    char shownMessage[textBufferSize];
    char shownExtra[textBufferSize];
    int room;

    if (code == 0)
        return;

    wnsprintf(title, sizeof(title), "%s Error", productTitle);
    wnsprintf(codeLine, sizeof(codeLine), "(%ld,0x%lx)", code, code);

    room = textBufferSize - 1 - lstrlen(codeLine) - (extraText != NULL ? 2 : 1);
    lstrcpyn(shownMessage, message, room + 1);
    room -= lstrlen(shownMessage);

    if (extraText != NULL) {
        lstrcpyn(shownExtra, extraText, room + 1);
        wnsprintf(body, sizeof(body), "%s\n%s\n%s", shownMessage, shownExtra, codeLine);
    } else {
        wnsprintf(body, sizeof(body), "%s\n%s", shownMessage, codeLine);
    }

    MessageBox(GetFocus(), body, title, MB_OK | MB_ICONEXCLAMATION);
}

void AppendMciErrorText(const LONG* code, LPSTR extraText)
{
    DWORD value = (DWORD)*code;
    char mciText[textBufferSize];
    int used;

    if (value == 0 || extraText == NULL)
        return;

    if (HIWORD(value) == 0 && LOWORD(value) >= 256 && LOWORD(value) < 768) {
        lstrcpy(extraText, "MCI Error. ");
        // A code the platform has no text for leaves "MCI Error. " alone.
        mciText[0] = '\0';
        mciGetErrorString(value, mciText, textBufferSize - 1);
        used = lstrlen(extraText);
        lstrcpyn(extraText + used, mciText, textBufferSize - used);
    } else if (*code >= firstDibError && *code <= lastDibError) {
        lstrcpy(extraText, "DIB Error. ");
        lstrcat(extraText, dibErrorTexts[dibErrorTextIndex[*code - firstDibError]]);
    }
}
