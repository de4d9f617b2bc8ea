// SetWindowText and GetWindowText: the text goes through a global block for the
// length of the message, since a native pointer does not fit in an lParam.
#include "user/window_text.h"

#include <algorithm>
#include <cstring>

#include "kernel/trace.h"
#include "user/window_table.h"

namespace win16::user {
namespace {

// A moveable global block, locked for as long as it lives.
class FarBuffer {
public:
    // The block starts zeroed, so bytes the receiver leaves unwritten read as terminators. If
    // locking fails, the handle is still freed at the end, while ok() reports false.
    explicit FarBuffer(DWORD bytes) : handle_(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes)) {
        if (handle_) pointer_ = GlobalLock(handle_);
    }
    ~FarBuffer() {
        // Unlocked first, since GlobalFree refuses a locked block.
        if (pointer_) GlobalUnlock(handle_);
        if (handle_) GlobalFree(handle_);
    }
    FarBuffer(const FarBuffer&) = delete;
    FarBuffer& operator=(const FarBuffer&) = delete;

    bool ok() const { return !pointer_.isNull(); }
    LPARAM far() const { return LPARAM(pointer_.value()); }
    char* native() const { return static_cast<char*>(pointer_.get()); }

private:
    HGLOBAL handle_;
    FarPtr<void> pointer_ = nullptr;
};

}  // namespace

std::string readFarText(LPARAM farText) {
    DWORD far = DWORD(farText);
    if (far == 0) return {};
    HGLOBAL block = LOWORD(GlobalHandle(HIWORD(far)));
    DWORD size = block ? GlobalSize(block) : 0;
    DWORD offset = LOWORD(far);
    // Past the block, or no block at all: resolving one byte raises the fault.
    DWORD room = size > offset ? size - offset : 1;
    auto text = static_cast<const char*>(Win16ResolveFarPointer(far, 0, room));
    // Text without a terminator is cut at the end of the block: a 10-byte block read from offset 4
    // gives at most 6 characters.
    return std::string(text, strnlen(text, room));
}

LRESULT writeFarText(const std::string& text, WPARAM size, LPARAM farBuffer) {
    if (size == 0 || farBuffer == 0) return 0;
    auto buffer = static_cast<char*>(Win16ResolveFarPointer(DWORD(farBuffer), 0, size));
    // One byte is kept for the terminator: size 4 and "Hello" store "Hel" and return 3. The check
    // for size 0 above keeps size - 1 from wrapping.
    size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return LRESULT(count);
}

}  // namespace win16::user

using namespace win16::user;

// Null text is sent as an empty string. The block is freed when this function returns, so a window
// procedure must copy the text while it handles WM_SETTEXT.
extern "C" void SetWindowText(HWND window, LPCSTR text) {
    if (!validWindow(window, "SetWindowText")) return;
    size_t length = text ? std::strlen(text) : 0;
    FarBuffer buffer{DWORD(length + 1)};
    if (!buffer.ok()) {
        win16::trace("SetWindowText: no memory for the text");
        return;
    }
    if (length) std::memcpy(buffer.native(), text, length);
    buffer.native()[length] = '\0';
    SendMessage(window, WM_SETTEXT, 0, buffer.far());
}

extern "C" int16_t GetWindowText(HWND window, LPSTR text, int16_t size) {
    if (!text || size <= 0) return 0;
    // Done first, so that the failure returns below leave an empty string.
    text[0] = '\0';
    if (!validWindow(window, "GetWindowText")) return 0;
    FarBuffer buffer{DWORD(size)};
    if (!buffer.ok()) {
        win16::trace("GetWindowText: no memory for the text");
        return 0;
    }
    LRESULT count = SendMessage(window, WM_GETTEXT, WPARAM(size), buffer.far());
    // The count is the window procedure's answer and may exceed the buffer: with size 8, an answer
    // of 20 becomes 7, leaving room for the terminator.
    count = std::clamp<LRESULT>(count, 0, size - 1);
    std::memcpy(text, buffer.native(), size_t(count));
    text[count] = '\0';
    return int16_t(count);
}

extern "C" void SetDlgItemText(HWND dialog, int16_t id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    // Caught here because the trace can still name the item's id, which SetWindowText does not
    // receive.
    if (!item) {
        win16::trace("SetDlgItemText: the dialog has no item " + std::to_string(id));
        return;
    }
    SetWindowText(item, text);
}
