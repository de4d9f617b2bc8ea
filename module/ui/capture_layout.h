// The capture dialog's size and placing, fitted to the video the board delivers:
// the video with a 4-pixel margin and, below it, a band for the raised panel and
// the two buttons. When that would not fit the screen the video is shown at half
// size and the band is twice as high: the panel, as wide as the video, on an
// upper row and the buttons on a lower one. A video too narrow for the band
// widens the dialog to the band, the video centred above it.
#pragma once

#include "win16/windows.h"

// What the layout starts from: the dialog and its controls, and where the
// template put them (window rectangles in screen coordinates, read before any
// move). Of the texts and logos only the left and top edges are used; the
// Cancel button is spaced by the OK button's width, so its own rectangle is
// not needed.
struct CaptureLayout {
    HWND dialog;
    HWND panel;          // 4455, the raised box
    HWND logo;           // 8806
    HWND wordmark;       // 8808
    HWND versionText;    // 105
    HWND creditText;     // 106
    HWND cancelButton;   // 2
    HWND okButton;       // 1
    RECT panelRect;
    RECT logoRect;
    RECT wordmarkRect;
    RECT versionRect;
    RECT creditRect;
    RECT okRect;
    LONG videoValues[4]; // left, top, right, bottom of the video, as the driver gave them
};

// Fills the handles and template rectangles from the dialog as the template
// made it; videoValues is left for the caller.
void ReadCaptureLayout(HWND dialog, CaptureLayout* layout);

// Sizes and centres the dialog, moves its seven controls and gives the video
// window's rectangle in the dialog's client coordinates.
void LayoutCaptureDialog(const CaptureLayout* layout, RECT* videoRect);
