// The look of frames and captions. A dialog frame is raised: black outside,
// then light grey with a white line along the top and left; a border is one
// black line; a caption is a dark blue bar with the window's text in white.
#include <cstring>

#include "user/nonclient.h"

namespace win16::user {
namespace {

void fill(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom, HBRUSH brush) {
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
}

}  // namespace

void drawFrame(HDC dc, DWORD style, int16_t width, int16_t height, const char* caption) {
    FrameInsets insets = frameInsetsOf(style);
    int16_t frame = insets.left;
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    if (frame > 0) {
        RECT outer{0, 0, width, height};
        FrameRect(dc, &outer, black);
    }
    if (frame > 1) {
        HBRUSH grey = HBRUSH(GetStockObject(LTGRAY_BRUSH));
        HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH));
        fill(dc, 1, 1, int16_t(width - 1), frame, grey);
        fill(dc, 1, int16_t(height - frame), int16_t(width - 1), int16_t(height - 1), grey);
        fill(dc, 1, 1, frame, int16_t(height - 1), grey);
        fill(dc, int16_t(width - frame), 1, int16_t(width - 1), int16_t(height - 1), grey);
        fill(dc, 1, 1, int16_t(width - 1), 2, white);
        fill(dc, 1, 1, 2, int16_t(height - 1), white);
    }
    if (insets.top > frame) {
        RECT bar{frame, frame, int16_t(width - frame), insets.top};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 128));
        FillRect(dc, &bar, blue);
        DeleteObject(blue);
        if (caption && *caption) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(255, 255, 255));
            DrawText(dc, caption, -1, &bar, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
}

}  // namespace win16::user
