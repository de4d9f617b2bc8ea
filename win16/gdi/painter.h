// Painting through a DC: where it may paint, and the loops every drawing call uses.
#pragma once

#include "gdi/objects.h"

namespace win16::gdi {

// The pixels the DC may change, in surface coordinates: the surface, the screen
// DC's visible region and the selected clip region (moved by the DC's origin).
PixelRegion paintableArea(const DCObject& dc);

// Calls f(x1, y1, x2, y2) for each box of `area` inside the rectangle, all in
// surface coordinates with exclusive ends.
template <class F>
void forEachBox(const PixelRegion& area, int32_t left, int32_t top, int32_t right, int32_t bottom, F&& f) {
    if (left >= right || top >= bottom) return;
    PixelRegion part(left, top, right, bottom);
    part.intersect(area);
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(part.read(), &count);
    for (int i = 0; i < count; ++i) f(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2);
}

// Fills a rectangle in DC coordinates with a colour (mapped to the surface).
void fillArea(DCObject& dc, const PixelRegion& area, int32_t left, int32_t top, int32_t right, int32_t bottom,
              COLORREF color);

// The one screen surface (screen.cpp).
Surface& screenSurface();

// Registers a DC and selects the default pen, brush and font (and, for a memory
// DC, the stock 1 x 1 monochrome bitmap). 0 when the table is full.
HDC addDC(DCObject dc);

}  // namespace win16::gdi
