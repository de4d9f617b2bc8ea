// The window table and the tree of windows, see window_table.h.
#include "user/window_table.h"

#include "kernel/handle_slots.h"
#include "kernel/hex_text.h"
#include "kernel/trace.h"
#include "user/nonclient.h"

namespace win16::user {
namespace {

enum class SlotKind : BYTE { Free, Window, Cursor };

// The tag tells which of the other members counts: `window` for Window, `cursorResource` for
// Cursor. A reader must check `kind` first.
struct Slot {
    SlotKind kind = SlotKind::Free;
    std::unique_ptr<Window> window;
    WORD cursorResource = 0;
};

struct Table {
    kernel::HandleSlots<Slot> slots{1, 0x4000};  // slot 0 is never used
    std::vector<HWND> topLevel;
};

Table& table() {
    static Table instance;
    return instance;
}

// Slot 1 gives handle 6 and slot 2 gives 10. Slot 0x3FFF gives 0xFFFE, the last that fits in 16
// bits, so slot numbers must stay below 0x4000.
constexpr HWND handleOf(unsigned slot) { return HWND((slot << 2) | 2); }

// The low two bits are checked before they are shifted away; otherwise 7 would lead to slot 1 and
// pass for handle 6. The slot's kind is left for the caller to check.
Slot* slotOf(WORD handle) {
    if ((handle & 3) != 2) return nullptr;
    return table().slots.find(handle >> 2);
}

// Lists a window, then its whole subtree, then its next sibling: A with children a1 and a2,
// followed by B, gives A, a1, a2, B.
void collect(const std::vector<HWND>& level, std::vector<HWND>& out) {
    for (HWND handle : level) {
        out.push_back(handle);
        if (Window* w = findWindow(handle)) collect(w->children, out);
    }
}

}  // namespace

Window* findWindow(HWND handle) {
    Slot* slot = slotOf(handle);
    return slot && slot->kind == SlotKind::Window ? slot->window.get() : nullptr;
}

Window* validWindow(HWND handle, const char* caller) {
    Window* window = findWindow(handle);
    if (!window) trace(std::string(caller) + ": " + hexWord(handle) + " is not a window");
    return window;
}

// Takes ownership; with a full table the window is freed on return. The new window is in no
// sibling list yet: the caller links it in.
HWND allocateWindow(std::unique_ptr<Window> window) {
    auto index = table().slots.take();
    if (!index) return 0;
    Slot& slot = table().slots[*index];
    slot.kind = SlotKind::Window;
    window->handle = handleOf(*index);
    slot.window = std::move(window);
    return handleOf(*index);
}

// Frees the slot only. The sibling list and the class's window count must be put right beforehand,
// while the Window still exists. A cursor's handle is ignored.
void releaseWindow(HWND handle) {
    Slot* slot = slotOf(handle);
    if (!slot || slot->kind != SlotKind::Window) return;
    slot->kind = SlotKind::Free;
    slot->window.reset();
    table().slots.release(handle >> 2);
}

HCURSOR allocateCursor(WORD resourceId) {
    auto index = table().slots.take();
    if (!index) return 0;
    Slot& slot = table().slots[*index];
    slot.kind = SlotKind::Cursor;
    slot.cursorResource = resourceId;
    return handleOf(*index);
}

WORD cursorResource(HCURSOR cursor) {
    Slot* slot = slotOf(cursor);
    return slot && slot->kind == SlotKind::Cursor ? slot->cursorResource : 0;
}

std::vector<HWND>& topLevelWindows() { return table().topLevel; }

// The reference lies inside the parent's Window or the table, so it must not outlive the parent,
// and a loop that calls window procedures needs a copy. Parent 0 finds no window and so leads to
// the top-level list.
std::vector<HWND>& siblingsOf(const Window& window) {
    if (Window* parent = findWindow(window.parent)) return parent->children;
    return table().topLevel;
}

std::vector<HWND> allWindowsTopDown() {
    std::vector<HWND> out;
    collect(table().topLevel, out);
    return out;
}

bool isShown(const Window& window) {
    for (const Window* w = &window; w; w = findWindow(w->parent))
        if (!w->visibleStyle()) return false;
    return true;
}

bool isWithin(HWND handle, HWND ancestor) {
    for (Window* w = findWindow(handle); w; w = findWindow(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

RECT clientRectInWindow(const Window& window) {
    FrameInsets insets = frameInsetsOf(window.style);
    int16_t width = int16_t(window.rect.right - window.rect.left);
    int16_t height = int16_t(window.rect.bottom - window.rect.top);
    RECT client{insets.left, insets.top, int16_t(width - insets.right), int16_t(height - insets.bottom)};
    // A window smaller than its frame gets an empty client area, never an inverted one: width 6
    // with insets of 4 on both sides gives right 2, raised to left 4.
    if (client.right < client.left) client.right = client.left;
    if (client.bottom < client.top) client.bottom = client.top;
    return client;
}

// Climbs the tree by calling clientScreenRectOf on the parent, which calls back here, until a
// top-level window ends it. A child at (5, 5) whose parent's client area starts at (104, 120) on
// the screen lies at (109, 125).
RECT screenRectOf(const Window& window) {
    RECT r = window.rect;
    if (Window* parent = findWindow(window.parent)) {
        RECT origin = clientScreenRectOf(*parent);
        OffsetRect(&r, origin.left, origin.top);
    }
    return r;
}

RECT clientScreenRectOf(const Window& window) {
    RECT screen = screenRectOf(window);
    RECT client = clientRectInWindow(window);
    OffsetRect(&client, screen.left, screen.top);
    return client;
}

}  // namespace win16::user
