// Reads the binary DIALOG resource that the resource compiler writes:
//
//   DWORD style; BYTE item count; WORD x, y, cx, cy;
//   menu (0x00 | 0xFF WORD | name); class name; caption;
//   [WORD point size; face name]  with DS_SETFONT
//   per item: WORD x, y, cx, cy, id; DWORD style;
//             class (one byte with the top bit set, or a name); text;
//             BYTE count of extra bytes, then those bytes
//
// All names and texts are zero-terminated, all numbers little-endian.
#include "user/dialog_template.h"

namespace win16::user {
namespace {

// A cursor over the resource that fails, rather than reads on, past its end.
class TemplateCursor {
public:
    // Keeps a view, not a copy: the bytes must outlive the cursor.
    explicit TemplateCursor(std::span<const BYTE> bytes) : bytes_(bytes) {}

    bool byte(BYTE& out) {
        if (!have(1)) return false;
        out = bytes_[at_++];
        return true;
    }
    bool word(WORD& out) {
        if (!have(2)) return false;
        // The low byte comes first: 0x34 0x12 reads as 0x1234.
        out = WORD(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    // The same 16 bits taken as signed, so 0xFFFF is -1 and a position may be negative.
    bool coordinate(int16_t& out) {
        WORD value;
        if (!word(value)) return false;
        out = int16_t(value);
        return true;
    }
    // Low word first. When only the high word is missing, the cursor has already moved past the
    // low one.
    bool dword(DWORD& out) {
        WORD low, high;
        if (!word(low) || !word(high)) return false;
        out = DWORD(low) | DWORD(high) << 16;
        return true;
    }
    // Takes the bytes up to the next zero and steps over the zero as well: "OK" starting at byte
    // 10 ends at 12 and leaves the cursor at 13. A lone zero is a valid empty text. Without a
    // terminator, neither the cursor nor `out` changes.
    bool text(std::string& out) {
        size_t end = at_;
        while (end < bytes_.size() && bytes_[end] != 0) ++end;
        if (end == bytes_.size()) return false;
        out.assign(reinterpret_cast<const char*>(bytes_.data()) + at_, end - at_);
        at_ = end + 1;
        return true;
    }
    bool skip(size_t count) {
        if (!have(count)) return false;
        at_ += count;
        return true;
    }
    // Leaves the cursor where it is, so that the caller can choose how to read the field that
    // starts with this byte.
    bool peek(BYTE& out) const {
        if (at_ >= bytes_.size()) return false;
        out = bytes_[at_];
        return true;
    }
    size_t offset() const { return at_; }

private:
    // at_ never passes the size, so the subtraction cannot wrap, whereas at_ + count could for a
    // huge count.
    bool have(size_t count) const { return bytes_.size() - at_ >= count; }

    std::span<const BYTE> bytes_;
    size_t at_ = 0;
};

const char* predefinedClass(BYTE atom) {
    switch (atom) {
    case 0x80: return "button";
    case 0x81: return "edit";
    case 0x82: return "static";
    case 0x83: return "listbox";
    case 0x84: return "scrollbar";
    case 0x85: return "combobox";
    default: return nullptr;
    }
}

// The answer is false every time, so a reader can report and give up in one return statement.
// `error` may be null when the caller wants no reason.
bool fail(std::string* error, const std::string& what, size_t offset) {
    if (error) *error = what + " (at byte " + std::to_string(offset) + ")";
    return false;
}

bool readHeader(TemplateCursor& in, DialogTemplate& dialog, BYTE& count, std::string* error) {
    // The || chain reads from left to right and stops at the first failure, so the order of the
    // calls is the layout of the resource.
    if (!in.dword(dialog.style) || !in.byte(count) || !in.coordinate(dialog.x) ||
        !in.coordinate(dialog.y) || !in.coordinate(dialog.cx) || !in.coordinate(dialog.cy))
        return fail(error, "dialog header cut short", in.offset());

    BYTE menuKind;
    if (!in.peek(menuKind)) return fail(error, "dialog menu cut short", in.offset());
    std::string menuName;
    // The menu is read only to get past it; its ordinal or name is dropped. A 0x00 byte, no menu,
    // goes through text() as an empty name.
    if (menuKind == 0xFF) {
        WORD ordinal;
        if (!in.skip(1) || !in.word(ordinal)) return fail(error, "dialog menu cut short", in.offset());
    } else if (!in.text(menuName)) {
        return fail(error, "dialog menu name not terminated", in.offset());
    }
    if (!in.text(dialog.className)) return fail(error, "dialog class name not terminated", in.offset());
    if (!in.text(dialog.caption)) return fail(error, "dialog caption not terminated", in.offset());
    // Without the flag these fields are absent, and reading them anyway would eat the start of the
    // first item.
    if (dialog.style & DS_SETFONT) {
        dialog.hasFont = true;
        if (!in.word(dialog.pointSize)) return fail(error, "dialog font size cut short", in.offset());
        if (!in.text(dialog.faceName)) return fail(error, "dialog font face not terminated", in.offset());
    }
    return true;
}

bool readItem(TemplateCursor& in, DialogItem& item, std::string* error) {
    if (!in.coordinate(item.x) || !in.coordinate(item.y) || !in.coordinate(item.cx) ||
        !in.coordinate(item.cy) || !in.word(item.id) || !in.dword(item.style))
        return fail(error, "control header cut short", in.offset());

    BYTE classByte;
    if (!in.peek(classByte)) return fail(error, "control class cut short", in.offset());
    // No name begins with a byte that has the top bit set, so one peeked byte tells the two forms
    // apart. For a name, that byte is still unread and becomes its first character.
    if (classByte & 0x80) {
        in.skip(1);
        const char* name = predefinedClass(classByte);
        if (!name) return fail(error, "unknown control class byte " + std::to_string(classByte), in.offset());
        item.className = name;
    } else if (!in.text(item.className) || item.className.empty()) {
        return fail(error, "control class name missing or not terminated", in.offset());
    }
    if (!in.text(item.text)) return fail(error, "control text not terminated", in.offset());

    BYTE extra;
    // The count is one byte, so at most 255 bytes are passed over; they are not kept. Skipping
    // them puts the cursor on the next item.
    if (!in.byte(extra) || !in.skip(extra)) return fail(error, "control extra bytes cut short", in.offset());
    return true;
}

}  // namespace

// Reads the header, then as many items as it announced, and gives nothing at all if any part
// fails, never a partial dialog. The texts are copied, so the result does not depend on `bytes`
// afterwards. Bytes left after the last item are ignored.
std::optional<DialogTemplate> readDialogTemplate(std::span<const BYTE> bytes, std::string* error) {
    TemplateCursor in(bytes);
    DialogTemplate dialog;
    BYTE count = 0;
    if (!readHeader(in, dialog, count, error)) return std::nullopt;
    // Sized up front from the one-byte count, so no more than 255 items; 0 gives a dialog without
    // controls. Filling them in place keeps the template's order.
    dialog.items.resize(count);
    for (DialogItem& item : dialog.items)
        if (!readItem(in, item, error)) return std::nullopt;
    return dialog;
}

}  // namespace win16::user
