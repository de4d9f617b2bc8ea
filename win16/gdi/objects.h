// The GDI object table: every pen, brush, font, bitmap, region and DC.
//
// A handle is a 16-bit index with a type tag behind it. A freed handle goes to
// the back of a queue and is not handed out again until many others have been,
// so a stale handle is refused rather than silently naming a newer object. Stock
// objects live from the start; deleting one succeeds and changes nothing. An
// object selected into a DC cannot be deleted.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "gdi/pixel_region.h"
#include "gdi/surface.h"
#include "win16/windows.h"

namespace win16::gdi {

namespace fonts {
struct Font;
}

struct PenObject {
    LOGPEN log;
};

struct BrushObject {
    LOGBRUSH log;
};

struct FontObject {
    LOGFONT log;
    std::shared_ptr<const fonts::Font> opened;  // on first use
};

struct BitmapObject {
    Surface surface;
    HDC selectedInto = 0;  // a bitmap sits in at most one memory DC (stock: none)
};

struct RegionObject {
    PixelRegion region;
};

struct DCObject {
    bool memory = false;
    Surface* surface = nullptr;  // the screen, or the selected bitmap's pixels
    POINT origin{0, 0};          // of DC (0, 0) on the surface
    PixelRegion visible;         // surface coordinates (screen DCs)
    std::optional<PixelRegion> clip;  // DC coordinates; none: the whole DC
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HBITMAP bitmap = 0;          // memory DCs
    POINT position{0, 0};
    COLORREF bkColor = kWhite;
    COLORREF textColor = kBlack;
    int16_t bkMode = OPAQUE;
    int16_t stretchMode = BLACKONWHITE;
};

enum class Kind { Pen, Brush, Font, Bitmap, Region, DC };

using Object = std::variant<PenObject, BrushObject, FontObject, BitmapObject, RegionObject, DCObject>;

// The handle of a new object, or 0 (with a trace line) when the table is full.
HGDIOBJ addObject(Object object);
// The live object behind a handle, or null.
Object* findObject(HGDIOBJ handle);
bool isStockObject(HGDIOBJ handle);
// Frees the slot; the handle is then unknown.
void removeObject(HGDIOBJ handle);
// How many DCs have the object selected; DeleteObject refuses while nonzero.
int selectionCount(HGDIOBJ handle);
void countSelection(HGDIOBJ handle, int change);
// Objects alive besides the stock objects, for leak checks.
int liveObjects();

// The stock 1 x 1 monochrome bitmap that every new memory DC holds.
HBITMAP defaultBitmap();

const char* kindName(Kind kind);
// The object of the given kind behind a handle, or null with a trace line
// "caller: invalid HDC 0x1234".
template <class T>
T* find(HGDIOBJ handle, const char* caller);

}  // namespace win16::gdi
