// Lines, rectangles and single pixels.
#include <algorithm>
#include <cstdlib>

#include "gdi/painter.h"
#include "kernel/trace.h"

using namespace win16::gdi;

namespace {

// The pen's colour, or nothing for a null pen. Every pen draws one pixel wide.
bool penColor(const DCObject& d, COLORREF* color) {
    auto* pen = find<PenObject>(d.pen, "drawing");
    if (!pen || pen->log.lopnStyle == PS_NULL) return false;
    *color = pen->log.lopnColor;
    return true;
}

enum class Paint { Refused, Nothing, Solid };

// What a brush paints: nothing for a null brush, Refused for an invalid handle.
Paint brushColor(HBRUSH brush, const char* caller, COLORREF* color) {
    auto* b = find<BrushObject>(brush, caller);
    if (!b) return Paint::Refused;
    if (b->log.lbStyle == BS_NULL) return Paint::Nothing;
    *color = b->log.lbColor;
    return Paint::Solid;
}

void plot(DCObject& d, const PixelRegion& area, int32_t x, int32_t y, COLORREF color) {
    int32_t sx = x + d.origin.x, sy = y + d.origin.y;
    if (pixman_region32_contains_point(area.read(), sx, sy, nullptr)) d.surface->set(sx, sy, color);
}

// Bresenham from (x0, y0) towards (x1, y1); the end point is left unpainted.
void line(DCObject& d, int32_t x0, int32_t y0, int32_t x1, int32_t y1, COLORREF color) {
    PixelRegion area = paintableArea(d);
    COLORREF c = d.surface->fit(color);
    int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int32_t stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
    int32_t error = dx + dy;
    while (x0 != x1 || y0 != y1) {
        plot(d, area, x0, y0, c);
        int32_t twice = 2 * error;
        if (twice >= dy) error += dy, x0 += stepX;
        if (twice <= dx) error += dx, y0 += stepY;
    }
}

// The rectangle's outermost pixels, as FrameRect and a pen around a Rectangle
// paint them; an empty rectangle has none.
void outline(DCObject& d, const PixelRegion& area, int32_t l, int32_t t, int32_t r, int32_t b, COLORREF color) {
    if (l >= r || t >= b) return;
    fillArea(d, area, l, t, r, t + 1, color);
    fillArea(d, area, l, b - 1, r, b, color);
    fillArea(d, area, l, t, l + 1, b, color);
    fillArea(d, area, r - 1, t, r, b, color);
}

}  // namespace

extern "C" DWORD MoveTo(HDC dc, int16_t x, int16_t y) {
    auto* d = find<DCObject>(dc, "MoveTo");
    if (!d) return 0;
    POINT previous = d->position;
    d->position = POINT{x, y};
    return MAKELONG(previous.x, previous.y);
}

extern "C" BOOL LineTo(HDC dc, int16_t x, int16_t y) {
    auto* d = find<DCObject>(dc, "LineTo");
    if (!d) return FALSE;
    COLORREF color;
    if (penColor(*d, &color)) line(*d, d->position.x, d->position.y, x, y, color);
    d->position = POINT{x, y};
    return TRUE;
}

extern "C" int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    auto* d = find<DCObject>(dc, "FillRect");
    COLORREF color;
    if (!d || !rect) return FALSE;
    Paint paint = brushColor(brush, "FillRect", &color);
    if (paint != Paint::Solid) return paint == Paint::Nothing;
    fillArea(*d, paintableArea(*d), rect->left, rect->top, rect->right, rect->bottom, color);
    return TRUE;
}

extern "C" int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    auto* d = find<DCObject>(dc, "FrameRect");
    COLORREF color;
    if (!d || !rect) return FALSE;
    Paint paint = brushColor(brush, "FrameRect", &color);
    if (paint != Paint::Solid) return paint == Paint::Nothing;
    outline(*d, paintableArea(*d), rect->left, rect->top, rect->right, rect->bottom, color);
    return TRUE;
}

// The outline in the pen on the rectangle's outermost pixels, the inside in the
// brush. Without a pen the filled area is one pixel narrower and lower, as on
// the original.
extern "C" BOOL Rectangle(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    auto* d = find<DCObject>(dc, "Rectangle");
    if (!d) return FALSE;
    int32_t l = std::min(left, right), r = std::max(left, right);
    int32_t t = std::min(top, bottom), b = std::max(top, bottom);
    PixelRegion area = paintableArea(*d);
    COLORREF pen = 0, fill = 0;
    bool outlined = penColor(*d, &pen);
    if (brushColor(d->brush, "Rectangle", &fill) == Paint::Solid) {
        if (outlined) fillArea(*d, area, l + 1, t + 1, r - 1, b - 1, fill);
        else fillArea(*d, area, l, t, r - 1, b - 1, fill);
    }
    if (outlined) outline(*d, area, l, t, r, b, pen);
    return TRUE;
}

extern "C" COLORREF SetPixel(HDC dc, int16_t x, int16_t y, COLORREF color) {
    auto* d = find<DCObject>(dc, "SetPixel");
    if (!d) return kInvalidColor;
    int32_t sx = x + d->origin.x, sy = y + d->origin.y;
    if (!pixman_region32_contains_point(paintableArea(*d).read(), sx, sy, nullptr)) return kInvalidColor;
    COLORREF c = d->surface->fit(color);
    d->surface->set(sx, sy, c);
    return c;
}

extern "C" COLORREF GetPixel(HDC dc, int16_t x, int16_t y) {
    auto* d = find<DCObject>(dc, "GetPixel");
    if (!d) return kInvalidColor;
    int32_t sx = x + d->origin.x, sy = y + d->origin.y;
    if (!pixman_region32_contains_point(paintableArea(*d).read(), sx, sy, nullptr)) return kInvalidColor;
    return d->surface->at(sx, sy);
}
