// DrawFocusRect: the dotted outline of the control that has the focus. Every
// other pixel of the outline is inverted, counted from the DC's origin, so the
// dots of a drawn rectangle lie on the same checkerboard whatever its size and
// a second call restores what the first changed.
#include "win16/windows.h"

namespace {

void invertDot(HDC dc, int16_t x, int16_t y) {
    if ((x + y) % 2 != 0) return;
    COLORREF colour = GetPixel(dc, x, y);
    if (colour == COLORREF(0xFFFFFFFF)) return;  // outside the clip area
    SetPixel(dc, x, y, RGB(255 - GetRValue(colour), 255 - GetGValue(colour), 255 - GetBValue(colour)));
}

}  // namespace

extern "C" void DrawFocusRect(HDC dc, const RECT* rect) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return;
    const RECT& r = *rect;
    for (int16_t x = r.left; x < r.right; ++x) {
        invertDot(dc, x, r.top);
        if (r.bottom - 1 != r.top) invertDot(dc, x, int16_t(r.bottom - 1));
    }
    for (int16_t y = int16_t(r.top + 1); y < r.bottom - 1; ++y) {
        invertDot(dc, r.left, y);
        if (r.right - 1 != r.left) invertDot(dc, int16_t(r.right - 1), y);
    }
}
