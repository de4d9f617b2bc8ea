// The About box's dialog procedure; the entry point runs it modally.
#include "ui/about_box.h"
#include "host/module_data.h"
#include "ui/control_fonts.h"
#include "ui/dialog_paint.h"

#define productTitleId 100
#define creditsId 101
#define versionTextId 105
#define creditTextId 106

#define centreFlags (SWP_NOSIZE | SWP_NOZORDER | SWP_DRAWFRAME)

// Centred on the screen, whatever position the template gives.
static void CentreOnScreen(HWND dialog)
{
    RECT window;

    GetWindowRect(dialog, &window);
    SetWindowPos(dialog, 0, (int16_t)(GetSystemMetrics(SM_CXSCREEN) - (window.right - window.left)) / 2,
                 (int16_t)(GetSystemMetrics(SM_CYSCREEN) - (window.bottom - window.top)) / 2, 0, 0, centreFlags);
}

extern "C" BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CentreOnScreen(dialog);
        moduleData.lightBrush = CreateSolidBrush(panelGrey);
        SetControlFont(dialog, creditTextId);
        SetControlFont(dialog, versionTextId);
        SetControlFont(dialog, productTitleId);
        SetControlFont(dialog, creditsId);
        return 1;

    // Enter, Escape and clicks on the decorations arrive as commands.
    case WM_COMMAND:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        EndDialog(dialog, 1);
        return 1;

    case WM_DESTROY:
        ReleaseControlFont(dialog, creditTextId);
        ReleaseControlFont(dialog, versionTextId);
        ReleaseControlFont(dialog, productTitleId);
        ReleaseControlFont(dialog, creditsId);
        DeleteObject(moduleData.lightBrush);
        moduleData.lightBrush = 0;
        return 1;

    default:
        return HandleDialogPaint(dialog, message, wParam, lParam);
    }
}
