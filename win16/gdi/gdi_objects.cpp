// The GDI object table, the stock objects, and the calls that work on any object.
#include "gdi/objects.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "kernel/handle_slots.h"
#include "kernel/hex_text.h"
#include "kernel/injected_faults.h"
#include "kernel/trace.h"

namespace win16::gdi {
namespace {

// Handles start above the small numbers a caller might confuse with them.
constexpr unsigned kFirstHandle = 0x0400;
// The most slots whose handles still fit 16 bits: 0x10000 - 0x0400 = 0xFC00, so the last index,
// 0xFBFF, becomes handle 0xFFFF.
constexpr unsigned kSlots = 0x10000 - kFirstHandle;
// A freed handle waits until this many others have been freed after it.
constexpr size_t kReuseDelay = 256;

// The object sits behind a pointer, so its address does not depend on where the slot is stored. A
// null object marks a slot that is not in use.
struct Slot {
    std::unique_ptr<Object> object;
    bool stock = false;
    int selections = 0;
};

struct StockHandles {
    // An index that Table() does not set, such as OEM_FIXED_FONT, stays 0, and GetStockObject
    // refuses it.
    HGDIOBJ byIndex[17] = {};
    HBITMAP bitmap = 0;
};

struct Table {
    kernel::HandleSlots<Slot> slots{0, kSlots, kReuseDelay};
    StockHandles stock;
    Table();
    HGDIOBJ add(Object object, bool stock);
};

// Never destroyed: fonts in the table hold the font engine's objects, and at exit
// the engine's own statics may already be gone when this table's would run.
Table& table() {
    alignas(Table) static unsigned char storage[sizeof(Table)];
    // The initialiser runs once, on the first call, and makes the stock objects then. Placement
    // new into static storage registers no destructor for exit.
    static Table* instance = ::new (storage) Table();
    return *instance;
}

HGDIOBJ Table::add(Object object, bool isStock) {
    auto index = slots.take();
    if (!index) {
        trace("GDI: object table full");
        return 0;
    }
    // removeObject itself clears only the object, so the stock flag and the count are set anew
    // whenever a slot is taken.
    Slot& slot = slots[*index];
    slot.object = std::make_unique<Object>(std::move(object));
    slot.stock = isStock;
    slot.selections = 0;
    return HGDIOBJ(kFirstHandle + *index);
}

Slot* slotOf(HGDIOBJ handle) {
    // Turns away 0 and the small numbers before the subtraction, which is unsigned: 5 - 0x0400
    // would wrap to a huge index.
    if (handle < kFirstHandle) return nullptr;
    Slot* slot = table().slots.find(handle - kFirstHandle);
    return slot && slot->object ? slot : nullptr;
}

LOGFONT stockFont(const char* face, int16_t height, int16_t weight, BYTE pitchAndFamily) {
    LOGFONT font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfCharSet = ANSI_CHARSET;
    font.lfPitchAndFamily = pitchAndFamily;
    // The structure starts zeroed and the copy stops one short of the array, so the name stays
    // terminated even when it is cut.
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

constexpr BYTE kFixedPitch = 1;
constexpr BYTE kModern = 0x30;

// Goes through the member add, not addObject: table() is still initialising its static here, and
// entering it again would be undefined. This also keeps injected failures away from the stock
// objects.
Table::Table() {
    auto brush = [&](int index, UINT style, COLORREF color) {
        stock.byIndex[index] = add(BrushObject{LOGBRUSH{style, color, 0}}, true);
    };
    auto pen = [&](int index, UINT style, COLORREF color) {
        stock.byIndex[index] = add(PenObject{LOGPEN{style, POINT{1, 0}, color}}, true);
    };
    // No font is opened here, so building the table does not need the font engine.
    auto font = [&](int index, LOGFONT log) { stock.byIndex[index] = add(FontObject{log, nullptr}, true); };
    brush(WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255));
    brush(LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192));
    brush(GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128));
    brush(DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64));
    brush(BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0));
    brush(NULL_BRUSH, BS_NULL, 0);
    pen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
    pen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
    pen(NULL_PEN, PS_NULL, 0);
    font(ANSI_FIXED_FONT, stockFont("Courier", 12, FW_NORMAL, kFixedPitch | kModern));
    font(ANSI_VAR_FONT, stockFont("MS Sans Serif", 12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
    font(SYSTEM_FONT, stockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS));
    font(DEVICE_DEFAULT_FONT, stockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS));
    font(SYSTEM_FIXED_FONT, stockFont("Fixedsys", 16, FW_NORMAL, kFixedPitch | kModern));
    // Kept outside byIndex, so GetStockObject cannot hand it out; defaultBitmap() does. The stock
    // flag makes DeleteObject leave it alone.
    stock.bitmap = add(BitmapObject{Surface(1, 1, true), 0}, true);
}

template <class T>
constexpr Kind kindOf() {
    // The last branch answers DC for whatever is not listed, so a new type in Object needs a
    // branch of its own here.
    if constexpr (std::is_same_v<T, PenObject>) return Kind::Pen;
    else if constexpr (std::is_same_v<T, BrushObject>) return Kind::Brush;
    else if constexpr (std::is_same_v<T, FontObject>) return Kind::Font;
    else if constexpr (std::is_same_v<T, BitmapObject>) return Kind::Bitmap;
    else if constexpr (std::is_same_v<T, RegionObject>) return Kind::Region;
    else return Kind::DC;
}

}  // namespace

HGDIOBJ addObject(Object object) {
    // Fails just as a full table does, with 0, so tests can drive callers down that path.
    if (kernel::injectedFailure(testing::FaultPoint::GdiObject)) {
        kernel::traceInjectedFailure("GDI");
        return 0;
    }
    return table().add(std::move(object), false);
}

// The pointer holds only until removeObject frees the object; keep the handle, not the pointer,
// across calls that may delete.
Object* findObject(HGDIOBJ handle) {
    Slot* slot = slotOf(handle);
    return slot ? slot->object.get() : nullptr;
}

bool isStockObject(HGDIOBJ handle) {
    Slot* slot = slotOf(handle);
    return slot && slot->stock;
}

// Ignores unknown and stock handles but does not look at the selection count; DeleteObject checks
// that before it comes here. The object is destroyed before its slot is released.
void removeObject(HGDIOBJ handle) {
    Slot* slot = slotOf(handle);
    if (!slot || slot->stock) return;
    slot->object.reset();
    table().slots.release(handle - kFirstHandle);
}

int selectionCount(HGDIOBJ handle) {
    Slot* slot = slotOf(handle);
    return slot ? slot->selections : 0;
}

// Stock objects are counted too, though DeleteObject never gets as far as their count.
void countSelection(HGDIOBJ handle, int change) {
    if (Slot* slot = slotOf(handle)) slot->selections += change;
}

int liveObjects() {
    int live = 0;
    table().slots.forEach([&](const Slot& slot) { live += slot.object && !slot.stock; });
    return live;
}

HBITMAP defaultBitmap() { return table().stock.bitmap; }

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Pen: return "HPEN";
    case Kind::Brush: return "HBRUSH";
    case Kind::Font: return "HFONT";
    case Kind::Bitmap: return "HBITMAP";
    case Kind::Region: return "HRGN";
    case Kind::DC: return "HDC";
    }
    return "handle";
}

// A live handle of another kind fails like an unknown one: a brush passed to find<PenObject> gives
// null and an "invalid HPEN" line.
template <class T>
T* find(HGDIOBJ handle, const char* caller) {
    Object* object = findObject(handle);
    T* typed = object ? std::get_if<T>(object) : nullptr;
    if (!typed)
        trace(std::string(caller) + ": invalid " + kindName(kindOf<T>()) + " " + hexWord(handle));
    return typed;
}

// The template's body is visible only in this source, so each type that others look up must be
// instantiated here or they will not link.
template PenObject* find<PenObject>(HGDIOBJ, const char*);
template BrushObject* find<BrushObject>(HGDIOBJ, const char*);
template FontObject* find<FontObject>(HGDIOBJ, const char*);
template BitmapObject* find<BitmapObject>(HGDIOBJ, const char*);
template RegionObject* find<RegionObject>(HGDIOBJ, const char*);
template DCObject* find<DCObject>(HGDIOBJ, const char*);

}  // namespace win16::gdi

using namespace win16::gdi;

extern "C" HGDIOBJ GetStockObject(int16_t index) {
    const StockHandles& stock = table().stock;
    if (index < 0 || index >= int16_t(std::size(stock.byIndex)) || stock.byIndex[index] == 0) {
        win16::trace("GetStockObject: no stock object " + std::to_string(index));
        return 0;
    }
    return stock.byIndex[index];
}

extern "C" BOOL DeleteObject(HGDIOBJ handle) {
    Object* object = findObject(handle);
    // A DC lives in the same table but is refused here like an unknown handle.
    if (!object || std::holds_alternative<DCObject>(*object)) {
        win16::trace("DeleteObject: invalid object " + win16::hexWord(handle));
        return FALSE;
    }
    // Must come before the selection test: a stock object that some DC holds would otherwise
    // report failure instead of success.
    if (isStockObject(handle)) return TRUE;
    if (selectionCount(handle) > 0) {
        win16::trace("DeleteObject: object " + win16::hexWord(handle) + " is selected into a DC");
        return FALSE;
    }
    removeObject(handle);
    return TRUE;
}

// Picks the description by kind, then copies at most `size` bytes and returns how many. A null
// buffer asks for the full size instead, whatever `size` says.
extern "C" int GetObject(HGDIOBJ handle, int size, void* buffer) {
    Object* object = findObject(handle);
    BITMAP bitmap{};
    const void* data = nullptr;
    int full = 0;
    // An unknown handle, a region or a DC leaves `data` null and ends at the trace below.
    if (!object) {
    } else if (auto* pen = std::get_if<PenObject>(object)) {
        data = &pen->log, full = sizeof pen->log;
    } else if (auto* brush = std::get_if<BrushObject>(object)) {
        data = &brush->log, full = sizeof brush->log;
    } else if (auto* font = std::get_if<FontObject>(object)) {
        data = &font->log, full = sizeof font->log;
    } else if (auto* bm = std::get_if<BitmapObject>(object)) {
        const Surface& s = bm->surface;
        bitmap.bmType = 0;
        bitmap.bmWidth = s.width;
        bitmap.bmHeight = s.height;
        bitmap.bmWidthBytes = int16_t(s.widthBytes());
        bitmap.bmPlanes = 1;
        bitmap.bmBitsPixel = s.monochrome ? 1 : 24;
        bitmap.bmBits = nullptr;
        // Bitmaps store no BITMAP, so one is filled in on the stack; it must outlive the copy at
        // the end, hence its place at the top.
        data = &bitmap, full = sizeof bitmap;
    }
    if (!data) {
        win16::trace("GetObject: no object with a description " + win16::hexWord(handle));
        return 0;
    }
    if (!buffer) return full;
    if (size <= 0) return 0;
    // A short buffer gets the leading bytes: with `size` 4 and a longer LOGFONT, 4 bytes are
    // copied and 4 is returned.
    int count = size < full ? size : full;
    std::memcpy(buffer, data, size_t(count));
    return count;
}

extern "C" HPEN CreatePen(int16_t style, int16_t width, COLORREF color) {
    // Dashed styles (1 to 4) and the inside frame (6) draw as solid lines.
    if (style < PS_SOLID || style > 6) {
        win16::trace("CreatePen: unknown style " + std::to_string(style));
        return 0;
    }
    // The mask keeps the three colour bytes and drops the top one: 0x02FF8040 is stored as
    // 0x00FF8040. The style is stored as given, so GetObject reports a dashed pen as dashed.
    return addObject(PenObject{LOGPEN{UINT(style), POINT{width, 0}, color & 0x00FFFFFF}});
}

extern "C" HBRUSH CreateSolidBrush(COLORREF color) {
    return addObject(BrushObject{LOGBRUSH{BS_SOLID, color & 0x00FFFFFF, 0}});
}

namespace win16::testing {
int liveGdiObjects() { return gdi::liveObjects(); }
}  // namespace win16::testing
