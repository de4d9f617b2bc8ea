// The push button's look: a black border with its corner pixels left out (two
// pixels wide on the default button), a white highlight at the top and left, a
// grey shadow at the bottom and right, the text centred in the control's font,
// greyed when disabled. A pressed button loses its highlight and shows the
// shadow at the top and left instead. The button with the focus has a dotted
// rectangle around its text, a pixel clear of it above and below and two at
// the sides, kept inside the bevel; it moves with the pressed text.
#include "user/button_look.h"

namespace win16::user {
namespace {

constexpr COLORREF kFaceColour = RGB(192, 192, 192);
constexpr COLORREF kShadowColour = RGB(128, 128, 128);
constexpr COLORREF kTextColour = RGB(0, 0, 0);
constexpr COLORREF kGreyTextColour = RGB(128, 128, 128);

void fillArea(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom, HBRUSH brush) {
    RECT area{left, top, right, bottom};
    FillRect(dc, &area, brush);
}

// The border over the background and the face inside it; returns the face.
RECT drawBorder(HDC dc, const RECT& r, HBRUSH background, bool isDefault) {
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    FillRect(dc, &r, background);
    fillArea(dc, r.left + 1, r.top, r.right - 1, r.top + 1, black);
    fillArea(dc, r.left + 1, r.bottom - 1, r.right - 1, r.bottom, black);
    fillArea(dc, r.left, r.top + 1, r.left + 1, r.bottom - 1, black);
    fillArea(dc, r.right - 1, r.top + 1, r.right, r.bottom - 1, black);
    RECT inner = r;
    InflateRect(&inner, -1, -1);
    if (isDefault) {
        FrameRect(dc, &inner, black);
        InflateRect(&inner, -1, -1);
    }
    return inner;
}

void drawFace(HDC dc, const RECT& inner, bool pressed) {
    HBRUSH face = CreateSolidBrush(kFaceColour);
    HBRUSH shadow = CreateSolidBrush(kShadowColour);
    HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &inner, face);
    if (!IsRectEmpty(&inner)) {
        if (pressed) {
            fillArea(dc, inner.left, inner.top, inner.right, inner.top + 1, shadow);
            fillArea(dc, inner.left, inner.top, inner.left + 1, inner.bottom, shadow);
        } else {
            fillArea(dc, inner.left, inner.top, inner.right - 1, inner.top + 1, white);
            fillArea(dc, inner.left, inner.top, inner.left + 1, inner.bottom - 1, white);
            fillArea(dc, inner.left, inner.bottom - 1, inner.right, inner.bottom, shadow);
            fillArea(dc, inner.right - 1, inner.top, inner.right, inner.bottom, shadow);
        }
    }
    DeleteObject(face);
    DeleteObject(shadow);
}

// The text's own box as DrawText centres it in `textArea`, grown to the dots'
// place and clipped to what lies inside the bevel.
void drawFocus(HDC dc, const RECT& inner, const RECT& textArea, std::string_view text) {
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    int16_t width = int16_t(LOWORD(GetTextExtent(dc, text.data(), int16_t(text.size()))));
    int16_t left = int16_t(textArea.left + (textArea.right - textArea.left - width) / 2);
    int16_t top = int16_t(textArea.top + (textArea.bottom - textArea.top - metrics.tmHeight) / 2);
    RECT focus{left, top, int16_t(left + width), int16_t(top + metrics.tmHeight)};
    InflateRect(&focus, 2, 1);
    RECT face = inner;
    InflateRect(&face, -1, -1);
    IntersectRect(&focus, &focus, &face);
    DrawFocusRect(dc, &focus);
}

void drawLabel(HDC dc, const RECT& inner, const PushButtonLook& look) {
    HGDIOBJ previousFont = SelectObject(dc, look.font ? look.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look.enabled ? kTextColour : kGreyTextColour);
    RECT textArea = inner;
    if (look.pressed) OffsetRect(&textArea, 1, 1);
    DrawText(dc, look.text.data(), int16_t(look.text.size()), &textArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (look.focused) drawFocus(dc, inner, textArea, look.text);
    if (previousFont) SelectObject(dc, previousFont);
}

}  // namespace

bool pushButtonFits(const RECT& area) { return area.right - area.left >= 4 && area.bottom - area.top >= 4; }

void drawPushButton(HDC dc, const RECT& area, HBRUSH background, const PushButtonLook& look) {
    if (!pushButtonFits(area)) return;
    RECT inner = drawBorder(dc, area, background, look.isDefault);
    drawFace(dc, inner, look.pressed);
    drawLabel(dc, inner, look);
}

}  // namespace win16::user
