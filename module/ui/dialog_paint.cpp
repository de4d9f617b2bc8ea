// The painting messages of the capture dialog and the About box.
#include "ui/dialog_paint.h"
#include "host/module_data.h"
#include "ui/decorations.h"

BOOL HandleDialogPaint(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    RECT client;

    switch (message) {
    case WM_ERASEBKGND:
        GetClientRect(dialog, &client);
        FillRect((HDC)wParam, &client, moduleData.lightBrush);
        return 1;

    // The dialog itself and every kind of control sit on the same grey.
    case WM_CTLCOLOR:
        SetBkColor((HDC)wParam, panelGrey);
        return (BOOL)moduleData.lightBrush;

    case WM_DRAWITEM:
        DrawItemDispatch(dialog, FarPtr<DRAWITEMSTRUCT>::fromValue((DWORD)lParam));
        return 0;

    default:
        return 0;
    }
}
