// The capture dialog's layout. Pixels in signed 16-bit arithmetic; halving and
// taking a third truncate toward zero.
#include "ui/capture_layout.h"

#define panelId 4455
#define logoId 8806
#define wordmarkId 8808
#define versionTextId 105
#define creditTextId 106

#define videoMargin 4
#define bandHeight 54           // the full-size band; the half-size one is twice as high
#define buttonLineAboveBottom 27

#define moveOnly (SWP_NOSIZE | SWP_NOZORDER)
#define moveAndSize (SWP_NOZORDER | SWP_FRAMECHANGED)

void ReadCaptureLayout(HWND dialog, CaptureLayout* layout)
{
    layout->dialog = dialog;
    layout->panel = GetDlgItem(dialog, panelId);
    layout->logo = GetDlgItem(dialog, logoId);
    layout->wordmark = GetDlgItem(dialog, wordmarkId);
    layout->versionText = GetDlgItem(dialog, versionTextId);
    layout->creditText = GetDlgItem(dialog, creditTextId);
    layout->cancelButton = GetDlgItem(dialog, IDCANCEL);
    layout->okButton = GetDlgItem(dialog, IDOK);
    GetWindowRect(layout->panel, &layout->panelRect);
    GetWindowRect(layout->logo, &layout->logoRect);
    GetWindowRect(layout->wordmark, &layout->wordmarkRect);
    GetWindowRect(layout->versionText, &layout->versionRect);
    GetWindowRect(layout->creditText, &layout->creditRect);
    GetWindowRect(layout->okButton, &layout->okRect);
}

static void FrameClientArea(const RECT* clientArea, RECT* outerRect)
{
    CopyRect(outerRect, clientArea);
    AdjustWindowRect(outerRect, WS_DLGFRAME, FALSE);
}

// The client area around the video (margin and a band of `band` pixels below),
// the whole window around that, and the video moved inside the margin.
static void FrameVideo(RECT* videoRect, int16_t band, RECT* clientArea, RECT* outerRect)
{
    CopyRect(clientArea, videoRect);
    InflateRect(clientArea, videoMargin, videoMargin);
    clientArea->bottom = (int16_t)(clientArea->bottom + band);
    OffsetRect(videoRect, videoMargin, videoMargin);
    FrameClientArea(clientArea, outerRect);
}

// A decoration keeps its offset from the panel that the template gave it.
static void MoveWithPanel(HWND control, const RECT* templateRect, const RECT* panelRect, int16_t x,
                          int16_t panelTop)
{
    int16_t dx = (int16_t)(templateRect->left - panelRect->left);
    int16_t dy = (int16_t)(templateRect->top - panelRect->top);

    SetWindowPos(control, 0, (int16_t)(dx + x), (int16_t)(panelTop + dy), 0, 0, moveOnly);
}

void LayoutCaptureDialog(const CaptureLayout* layout, RECT* videoRect)
{
    const RECT* panel = &layout->panelRect;
    const RECT* ok = &layout->okRect;
    RECT clientArea;
    RECT outerRect;
    int16_t panelWidth, panelGrowth, bandShift, buttonStart;
    int16_t outerWidth, outerHeight, clientHeight;
    int16_t panelTop, buttonTop, buttonWidth, buttonSpare, widening;

    panelWidth = (int16_t)(panel->right - panel->left);

    SetRect(videoRect, (int16_t)LOWORD(layout->videoValues[0]), (int16_t)LOWORD(layout->videoValues[1]),
            (int16_t)LOWORD(layout->videoValues[2]), (int16_t)LOWORD(layout->videoValues[3]));
    FrameVideo(videoRect, bandHeight, &clientArea, &outerRect);
    bandShift = 0;
    buttonStart = panelWidth;
    panelGrowth = 0;

    // Only the full-size window is tried against the screen; the half-size one
    // is used as it comes out, even if it overhangs.
    if (GetSystemMetrics(SM_CYSCREEN) < (int16_t)(outerRect.bottom - outerRect.top) ||
        GetSystemMetrics(SM_CXSCREEN) < (int16_t)(outerRect.right - outerRect.left)) {
        SetRect(videoRect, (int16_t)LOWORD(layout->videoValues[0] / 2),
                (int16_t)LOWORD(layout->videoValues[1] / 2), (int16_t)LOWORD(layout->videoValues[2] / 2),
                (int16_t)LOWORD(layout->videoValues[3] / 2));
        FrameVideo(videoRect, 2 * bandHeight, &clientArea, &outerRect);
        bandShift = bandHeight;
        buttonStart = 0;
        panelGrowth = (int16_t)((videoRect->right - videoRect->left) - panelWidth);
    }

    // A video narrower than the band would put the buttons over the panel or
    // out of the dialog: the dialog is widened to hold the band with its buttons
    // side by side and a margin at either end, the video centred above it.
    buttonWidth = (int16_t)(ok->right - ok->left);
    buttonSpare = (int16_t)((clientArea.right - clientArea.left) - 2 * buttonWidth - buttonStart);
    if (buttonSpare < 0) {
        widening = (int16_t)(2 * videoMargin - buttonSpare);
        clientArea.right = (int16_t)(clientArea.right + widening);
        OffsetRect(videoRect, (int16_t)(widening / 2), 0);
        FrameClientArea(&clientArea, &outerRect);
        buttonSpare = 0;
    }

    outerWidth = (int16_t)(outerRect.right - outerRect.left);
    outerHeight = (int16_t)(outerRect.bottom - outerRect.top);
    SetWindowPos(layout->dialog, 0, (int16_t)(GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2,
                 (int16_t)(GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2, outerWidth, outerHeight,
                 moveAndSize);

    // Halving the negative heights makes half of an odd height round down.
    clientHeight = (int16_t)(clientArea.bottom - clientArea.top);
    panelTop = (int16_t)(clientHeight - buttonLineAboveBottom - bandShift + (int16_t)(panel->top - panel->bottom) / 2);
    buttonTop = (int16_t)(clientHeight - buttonLineAboveBottom + (int16_t)(ok->top - ok->bottom) / 2);

    SetWindowPos(layout->panel, 0, videoMargin, panelTop, (int16_t)(panelWidth + panelGrowth),
                 (int16_t)(panel->bottom - panel->top), moveAndSize);
    MoveWithPanel(layout->logo, &layout->logoRect, panel, videoMargin, panelTop);
    // The wordmark keeps its distance from the panel's right end.
    MoveWithPanel(layout->wordmark, &layout->wordmarkRect, panel, (int16_t)(panelGrowth + videoMargin), panelTop);
    MoveWithPanel(layout->versionText, &layout->versionRect, panel, videoMargin, panelTop);
    MoveWithPanel(layout->creditText, &layout->creditRect, panel, videoMargin, panelTop);

    // Both buttons are spaced by the OK button's width; Cancel stands on the left.
    SetWindowPos(layout->cancelButton, 0, (int16_t)(buttonSpare / 3 + buttonStart + videoMargin), buttonTop, 0, 0,
                 moveOnly);
    SetWindowPos(layout->okButton, 0,
                 (int16_t)((int16_t)(2 * buttonSpare) / 3 + buttonWidth + buttonStart + videoMargin), buttonTop, 0,
                 0, moveOnly);
}
