// Device contexts: memory DCs, their attributes, and what is selected into them.
#include <string>
#include <utility>

#include "gdi/painter.h"
#include "gdi/screen.h"
#include "kernel/hex_text.h"
#include "kernel/trace.h"

namespace win16::gdi {

// The result is in surface coordinates. It starts from the surface's own bounds, so pixels painted
// inside it exist on the surface.
PixelRegion paintableArea(const DCObject& dc) {
    const Surface& s = *dc.surface;
    PixelRegion area(0, 0, s.width, s.height);
    if (!dc.memory) area.intersect(dc.visible);
    if (dc.clip) {
        // The clip is kept relative to the DC's origin. A copy is moved, since shifting the stored
        // one would displace it further at each call.
        PixelRegion clip = *dc.clip;
        clip.translate(dc.origin.x, dc.origin.y);
        area.intersect(clip);
    }
    return area;
}

// Takes the rectangle in DC coordinates but the area in surface coordinates, as paintableArea
// returns it. A caller can so compute the area once and use it for several fills.
void fillArea(DCObject& dc, const PixelRegion& area, int32_t left, int32_t top, int32_t right, int32_t bottom,
              COLORREF color) {
    Surface& s = *dc.surface;
    COLORREF c = s.fit(color);
    forEachBox(area, left + dc.origin.x, top + dc.origin.y, right + dc.origin.x, bottom + dc.origin.y,
               [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { s.fill(x1, y1, x2, y2, c); });
}

HDC addDC(DCObject dc) {
    dc.pen = GetStockObject(BLACK_PEN);
    dc.brush = GetStockObject(WHITE_BRUSH);
    dc.font = GetStockObject(SYSTEM_FONT);
    // A memory DC gets its surface here, from the default bitmap; for any other DC the caller must
    // have set the surface already.
    if (dc.memory) {
        dc.bitmap = defaultBitmap();
        dc.surface = &find<BitmapObject>(dc.bitmap, "CreateCompatibleDC")->surface;
    }
    // Copied out before the move below, after which dc can no longer be relied on. The selections
    // are counted only once the DC has a handle, so a failed add leaves no counts behind.
    HGDIOBJ held[] = {dc.pen, dc.brush, dc.font, dc.bitmap};
    HDC handle = addObject(std::move(dc));
    if (handle)
        for (HGDIOBJ object : held) countSelection(object, +1);
    return handle;
}

}  // namespace win16::gdi

using namespace win16::gdi;

namespace {

// Moves a DC's selection of one kind from `slot`'s object to `object`.
HGDIOBJ swapSelection(WORD& slot, HGDIOBJ object) {
    HGDIOBJ previous = slot;
    // A DC holds one count on each object selected into it: addDC takes it, this moves it and
    // DeleteDC gives it back. Selecting the object already held leaves its count as it was.
    countSelection(previous, -1);
    countSelection(object, +1);
    slot = object;
    return previous;
}

HGDIOBJ selectBitmap(HDC dc, DCObject& d, HBITMAP handle, BitmapObject& bitmap) {
    if (!d.memory) {
        win16::trace("SelectObject: bitmap " + win16::hexWord(handle) + " into a display DC");
        return 0;
    }
    // Must come before the check below, which would otherwise refuse the DC's own bitmap as
    // already selected.
    if (handle == d.bitmap) return handle;
    // An ordinary bitmap belongs to at most one DC at a time, recorded in selectedInto. Stock
    // bitmaps are exempt, since the default one is shared by fresh memory DCs.
    if (!isStockObject(handle) && bitmap.selectedInto != 0) {
        win16::trace("SelectObject: bitmap " + win16::hexWord(handle) + " is already selected into DC " +
                     win16::hexWord(bitmap.selectedInto));
        return 0;
    }
    if (auto* old = find<BitmapObject>(d.bitmap, "SelectObject"); old && !isStockObject(d.bitmap))
        old->selectedInto = 0;
    if (!isStockObject(handle)) bitmap.selectedInto = dc;
    // The surface pointer and the bitmap handle must change together: painting goes through the
    // pointer, while DeleteDC releases by the handle.
    d.surface = &bitmap.surface;
    return swapSelection(d.bitmap, handle);
}

// The DC's background and text colours. Setting one answers the colour it
// replaces; only the RGB bytes are kept.
using ColourField = COLORREF DCObject::*;

COLORREF setColour(HDC dc, ColourField field, COLORREF color, const char* caller) {
    auto* d = find<DCObject>(dc, caller);
    if (!d) return kInvalidColor;
    // The top byte is dropped, so 0x02010203 is stored as 0x00010203.
    return std::exchange(d->*field, color & 0x00FFFFFF);
}

COLORREF colourOf(HDC dc, ColourField field, const char* caller) {
    auto* d = find<DCObject>(dc, caller);
    return d ? d->*field : kInvalidColor;
}

}  // namespace

// The kind of object found decides which selection changes. Pens, brushes, fonts and bitmaps
// answer the handle they replace; a region answers SelectClipRgn's result instead.
extern "C" HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
    auto* d = find<DCObject>(dc, "SelectObject");
    if (!d) return 0;
    Object* object = findObject(handle);
    if (!object) {
        win16::trace("SelectObject: invalid object " + win16::hexWord(handle));
        return 0;
    }
    if (std::holds_alternative<PenObject>(*object)) return swapSelection(d->pen, handle);
    if (std::holds_alternative<BrushObject>(*object)) return swapSelection(d->brush, handle);
    if (std::holds_alternative<FontObject>(*object)) return swapSelection(d->font, handle);
    if (auto* bitmap = std::get_if<BitmapObject>(object)) return selectBitmap(dc, *d, handle, *bitmap);
    if (std::holds_alternative<RegionObject>(*object)) return HGDIOBJ(SelectClipRgn(dc, handle));
    win16::trace("SelectObject: a DC cannot be selected " + win16::hexWord(handle));
    return 0;
}

extern "C" HDC CreateCompatibleDC(HDC dc) {
    // Zero is accepted. Any other handle must be a valid DC, but nothing is copied from it.
    if (dc != 0 && !find<DCObject>(dc, "CreateCompatibleDC")) return 0;
    DCObject memory;
    memory.memory = true;
    return addDC(std::move(memory));
}

extern "C" BOOL DeleteDC(HDC dc) {
    auto* d = find<DCObject>(dc, "DeleteDC");
    if (!d) return FALSE;
    countSelection(d->pen, -1);
    countSelection(d->brush, -1);
    countSelection(d->font, -1);
    if (d->memory) {
        // Clearing selectedInto lets the bitmap be selected into another DC; left set, it would
        // name a DC that is gone and selectBitmap would keep refusing it.
        if (auto* bitmap = find<BitmapObject>(d->bitmap, "DeleteDC"); bitmap && !isStockObject(d->bitmap))
            bitmap->selectedInto = 0;
        countSelection(d->bitmap, -1);
    }
    // Comes last, because d points into the object being removed.
    removeObject(dc);
    return TRUE;
}

// The DC is only checked for validity. The answers are the same for each one, even a memory DC
// holding a monochrome bitmap, and an index not listed gives 0.
extern "C" int16_t GetDeviceCaps(HDC dc, int16_t index) {
    if (!find<DCObject>(dc, "GetDeviceCaps")) return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return screenWidth();
    case VERTRES: return screenHeight();
    // With one plane, this is the colour format whose initial bits CreateBitmap reads.
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    }
    return 0;
}

extern "C" COLORREF SetBkColor(HDC dc, COLORREF color) { return setColour(dc, &DCObject::bkColor, color, "SetBkColor"); }
extern "C" COLORREF GetBkColor(HDC dc) { return colourOf(dc, &DCObject::bkColor, "GetBkColor"); }

extern "C" COLORREF SetTextColor(HDC dc, COLORREF color) {
    return setColour(dc, &DCObject::textColor, color, "SetTextColor");
}
extern "C" COLORREF GetTextColor(HDC dc) { return colourOf(dc, &DCObject::textColor, "GetTextColor"); }

extern "C" int16_t SetBkMode(HDC dc, int16_t mode) {
    auto* d = find<DCObject>(dc, "SetBkMode");
    if (!d) return 0;
    // An unknown mode changes nothing and answers 0, the same as an invalid DC.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        win16::trace("SetBkMode: unknown mode " + std::to_string(mode));
        return 0;
    }
    int16_t previous = d->bkMode;
    d->bkMode = mode;
    return previous;
}

extern "C" int16_t SetStretchBltMode(HDC dc, int16_t mode) {
    auto* d = find<DCObject>(dc, "SetStretchBltMode");
    if (!d) return 0;
    // The range test relies on the three modes being consecutive numbers. Blits read the mode from
    // the destination DC, not the source.
    if (mode < BLACKONWHITE || mode > COLORONCOLOR) {
        win16::trace("SetStretchBltMode: unknown mode " + std::to_string(mode));
        return 0;
    }
    int16_t previous = d->stretchMode;
    d->stretchMode = mode;
    return previous;
}
