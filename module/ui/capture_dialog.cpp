// The capture dialog's procedure. Every MCI command is reported, failed or not,
// and the dialog carries on after a failure: without a usable device the user
// sees one box per command and a dialog without video, never one that stops
// half-way.
#include "ui/capture_dialog.h"
#include "device/error_report.h"
#include "device/mci_command.h"
#include "host/module_data.h"
#include "host/result_codes.h"
#include "qm5/plugin_interface.h"
#include "ui/capture_layout.h"
#include "ui/control_fonts.h"
#include "ui/dialog_paint.h"
#include "win16/mmsystem.h"

#define versionTextId 105
#define creditTextId 106

#define textBufferSize 256

// The driver's video window, from initialisation to destruction. Only one
// capture dialog is ever open, so one handle serves.
static HWND videoWindow;

// Reports one command's result; a result of 0 shows nothing. extraText is the
// handling's buffer: an MCI result without an explanation of its own shows
// what an earlier report of the same handling left there.
static void ReportCommand(DWORD result, LPCSTR message, LPSTR extraText)
{
    LONG code = (LONG)result;

    AppendMciErrorText(&code, extraText);
    ReportError(code, message, extraText);
}

// The save's file name as one command word. MCI splits words at blanks, so a
// name holding one goes in quotes; a name holding a quote cannot be written as
// one word at all. 0, or the result to report instead of sending the save.
static DWORD SaveFileWord(LPCSTR fileName, LPSTR word)
{
    BOOL hasBlank = FALSE;
    int length;

    for (length = 0; fileName[length] != '\0'; length++) {
        if (fileName[length] == '"')
            return MCIERR_FILE_NOT_SAVED;
        if (fileName[length] == ' ' || fileName[length] == '\t')
            hasBlank = TRUE;
    }
    if (!hasBlank) {
        lstrcpy(word, fileName);
        return 0;
    }
    if (length + 2 > textBufferSize - 1)
        return MCIERR_PARAM_OVERFLOW;
    word[0] = '"';
    lstrcpy(word + 1, fileName);
    word[length + 1] = '"';
    word[length + 2] = '\0';
    return 0;
}

static void InitCaptureDialog(HWND dialog, LPSTR extraText)
{
    CaptureLayout layout;
    RECT videoRect;

    moduleData.lightBrush = CreateSolidBrush(panelGrey);
    SetControlFont(dialog, creditTextId);
    SetControlFont(dialog, versionTextId);
    ReadCaptureLayout(dialog, &layout);

    // A failed query keeps these: the video is then taken to be 640 x 480.
    layout.videoValues[0] = 0;
    layout.videoValues[1] = 0;
    layout.videoValues[2] = 640;
    layout.videoValues[3] = 480;

    ReportCommand(SendMciCommand("Open", "", 0, NULL, 0, 0, 0, 0, 0),
                  "MCI could not open an overlay device. No video will be present.", extraText);
    ReportCommand(SendMciCommand("Where", "Video", 4, layout.videoValues, 0, 0, 0, 0, 0),
                  "MCI could not retrieve the maximum video rectangle from Vorrel QM5.", extraText);
    ReportCommand(SendMciCommand("Close", "", 0, NULL, 0, 0, 0, 0, 0),
                  "MCI could not close the Vorrel QM5.", extraText);

    LayoutCaptureDialog(&layout, &videoRect);

    ReportCommand(SendMciCommand("Open", "Style Child Parent ", 0, NULL, 1, (LONG)(WORD)dialog, 0, 0, 0),
                  "MCI could not open an overlay device for the child window.", extraText);
    // Cleared first, so that a failed query leaves no window rather than the
    // video's left edge taken for a handle.
    layout.videoValues[0] = 0;
    // The box's wording, "could" without "not", is the module's own as users
    // have always read it: kept on purpose.
    ReportCommand(SendMciCommand("Status", "Window Handle", 1, layout.videoValues, 0, 0, 0, 0, 0),
                  "MCI could locate the video window.", extraText);
    videoWindow = (HWND)LOWORD(layout.videoValues[0]);
    if (videoWindow != 0)
        SetWindowPos(videoWindow, 0, videoRect.left, videoRect.top, (int16_t)(videoRect.right - videoRect.left),
                     (int16_t)(videoRect.bottom - videoRect.top), SWP_NOZORDER | SWP_FRAMECHANGED);
    ReportCommand(SendMciCommand("Window", "State Show", 0, NULL, 0, 0, 0, 0, 0),
                  "MCI could show the video window.", extraText);
}

#define saveFailedMessage "MCI could not save the image to a temporary file."

// The dialog ends with 1 whether or not the save worked: Start then finds no
// usable file and says so.
static void SaveAndEnd(HWND dialog, LPSTR extraText)
{
    char fileWord[textBufferSize];
    HCURSOR previous;
    DWORD result;

    previous = SetCursor(LoadCursor(0, IDC_WAIT));
    result = SaveFileWord(moduleData.persistent.tempFileName, fileWord);
    if (result == MCIERR_FILE_NOT_SAVED)
        // The name itself is what is wrong with it, so the box shows it.
        ReportError((LONG)result, saveFailedMessage, moduleData.persistent.tempFileName);
    else {
        if (result == 0)
            result = SendMciCommand("Save", fileWord, 0, NULL, 0, 0, 0, 0, 0);
        ReportCommand(result, saveFailedMessage, extraText);
    }
    SetCursor(previous);
    EndDialog(dialog, IDOK);
}

extern "C" BOOL ACQUIREPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    char extraText[textBufferSize];

    extraText[0] = '\0';

    switch (message) {
    case WM_INITDIALOG:
        InitCaptureDialog(dialog, extraText);
        return 1;

    case WM_COMMAND:
        if (wParam == IDOK) {
            SaveAndEnd(dialog, extraText);
            return 1;
        }
        if (wParam == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return 1;
        }
        return 0;

    // Only OK and Cancel end the dialog: a close request gives the video back
    // to the driver's own window and keeps the dialog open.
    case WM_CLOSE:
        ReportCommand(SendMciCommand("Window", "Handle Default", 0, NULL, 0, 0, 0, 0, 0),
                      "MCI could not release the Video Window from Vorrel QM5.", extraText);
        if (videoWindow != 0)
            ShowWindow(videoWindow, SW_SHOW);
        return 1;

    case WM_DESTROY:
        ReleaseControlFont(dialog, creditTextId);
        ReleaseControlFont(dialog, versionTextId);
        DeleteObject(moduleData.lightBrush);
        moduleData.lightBrush = 0;
        ReportCommand(SendMciCommand("Close", "", 0, NULL, 0, 0, 0, 0, 0),
                      "MCI could not close the Vorrel QM5.", extraText);
        videoWindow = 0;
        return 1;

    default:
        return HandleDialogPaint(dialog, message, wParam, lParam);
    }
}

BOOL RunCaptureDialog(void)
{
    FarPtr<AcquireRecord> acquire = far_cast<AcquireRecord>(moduleData.hostBlock);
    FARPROC procedure;
    HWND owner = 0;
    int ended;

    if (acquire != nullptr && acquire->platformData != nullptr)
        owner = acquire->platformData->hwnd;
    // The thunk table calls dialog procedures only through a procedure instance.
    procedure = MakeProcInstance(ACQUIREPROC, moduleData.moduleInstance);
    ended = DialogBox(moduleData.moduleInstance, "ACQUIREPARAM", owner, procedure);
    FreeProcInstance(procedure);

    if (ended == IDCANCEL || ended == -1) {
        moduleData.pendingResult = resultCancelled;
        return FALSE;
    }
    return TRUE;
}
