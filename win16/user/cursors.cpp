// Cursors: the stock arrow, wait and I-beam cursors. Modules have no cursor
// resources of their own here. The screen starts with the arrow.
#include <array>

#include "kernel/trace.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

constexpr std::array<WORD, 3> kStockCursors{32512, 32513, 32514};  // IDC_ARROW, IDC_IBEAM, IDC_WAIT

struct Cursors {
    std::array<HCURSOR, 3> stock{};
    HCURSOR current = 0;
    bool started = false;
};

HCURSOR stockCursor(Cursors& c, size_t i) {
    if (!c.stock[i]) c.stock[i] = allocateCursor(kStockCursors[i]);
    return c.stock[i];
}

Cursors& cursors() {
    static Cursors instance;
    if (!instance.started) {
        instance.started = true;
        instance.current = stockCursor(instance, 0);
    }
    return instance;
}

}  // namespace
}  // namespace win16::user

using namespace win16::user;

extern "C" HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (IS_INTRESOURCE(name)) {
        WORD id = WORD(uintptr_t(name));
        for (size_t i = 0; i < kStockCursors.size(); ++i)
            if (kStockCursors[i] == id) return stockCursor(cursors(), i);
    }
    win16::trace("LoadCursor: no such cursor");
    return 0;
}

// 0 hides the cursor. A handle that is no cursor changes nothing and answers 0.
extern "C" HCURSOR SetCursor(HCURSOR cursor) {
    Cursors& c = cursors();
    if (cursor != 0 && cursorResource(cursor) == 0) {
        win16::trace("SetCursor: the handle is no cursor");
        return 0;
    }
    HCURSOR previous = c.current;
    c.current = cursor;
    return previous;
}

extern "C" HCURSOR GetCursor(void) { return cursors().current; }
