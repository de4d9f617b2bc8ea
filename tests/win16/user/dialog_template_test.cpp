/*
 * Feeds hand-built dialog templates to readDialogTemplate and checks the fields it returns, or the
 * refusal and its reason. The calls of Bytes chain, each appending one field, so a template reads
 * here in the order of its bytes. fullTemplate serves two tests: read whole it gives the expected
 * dialog, and cut at any shorter length it has to be refused.
 */
#include "user/dialog_template.h"

#include <gtest/gtest.h>

namespace {

using win16::user::readDialogTemplate;

// Builds template bytes field by field, little-endian, as the resource compiler writes them.
struct Bytes {
    std::vector<BYTE> out;
    Bytes& b(BYTE v) { out.push_back(v); return *this; }
    // Low byte first: 4455 is 0x1167 and goes out as 0x67, 0x11.
    Bytes& w(WORD v) { return b(BYTE(v)).b(BYTE(v >> 8)); }
    Bytes& d(DWORD v) { return w(WORD(v)).w(WORD(v >> 16)); }
    // The closing 0 is written for empty text too, so s("") adds the same single byte as b(0).
    Bytes& s(const char* text) {
        for (; *text; ++text) b(BYTE(*text));
        return b(0);
    }
};

Bytes fullTemplate() {
    Bytes t;
    // DS_SETFONT announces the point size and face name after the caption, and the 2 is the number
    // of items that follow.
    t.d(WS_POPUP | DS_MODALFRAME | DS_SETFONT).b(2).w(22).w(17).w(150).w(170);
    t.b(0xFF).w(9);          // menu by ordinal
    t.s("").s("Caption");    // standard class, caption
    t.w(10).s("Arial");      // font
    t.w(1).w(2).w(148).w(22).w(4455).d(WS_CHILD | WS_VISIBLE | BS_OWNERDRAW).b(0x80).s("Raised Box").b(0);
    // 0xFFFB is -5 as a signed word. The item closes with a length of 2 and as many bytes of extra
    // data, so cuts inside that data are tried too.
    t.w(0xFFFB).w(12).w(68).w(8).w(106).d(WS_CHILD | SS_CENTER).s("MyClass").s("by\nline").b(2).b(7).b(7);
    return t;
}

TEST(DialogTemplate, ReadsHeaderFontAndItems) {
    std::string why = "untouched";
    auto dialog = readDialogTemplate(fullTemplate().out, &why);
    ASSERT_TRUE(dialog) << why;
    EXPECT_EQ(dialog->style, DWORD(WS_POPUP | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(dialog->x, 22);
    EXPECT_EQ(dialog->y, 17);
    EXPECT_EQ(dialog->cx, 150);
    EXPECT_EQ(dialog->cy, 170);
    EXPECT_EQ(dialog->className, "");
    EXPECT_EQ(dialog->caption, "Caption");
    EXPECT_TRUE(dialog->hasFont);
    EXPECT_EQ(dialog->pointSize, 10);
    EXPECT_EQ(dialog->faceName, "Arial");
    ASSERT_EQ(dialog->items.size(), 2u);

    const auto& panel = dialog->items[0];
    EXPECT_EQ(panel.className, "button");
    EXPECT_EQ(panel.id, 4455);
    EXPECT_EQ(panel.style, DWORD(WS_CHILD | WS_VISIBLE | BS_OWNERDRAW));
    EXPECT_EQ(panel.text, "Raised Box");
    EXPECT_EQ(panel.y, 2);
    const auto& text = dialog->items[1];
    EXPECT_EQ(text.x, -5);  // coordinates are signed
    EXPECT_EQ(text.cx, 68);
    EXPECT_EQ(text.cy, 8);
    EXPECT_EQ(text.className, "MyClass");
    EXPECT_EQ(text.text, "by\nline");
}

TEST(DialogTemplate, FontFieldsOnlyWithSetFont) {
    Bytes t;
    // Without DS_SETFONT the items start right after the caption. A reader that still took a font
    // there would eat the first item's bytes.
    t.d(WS_POPUP).b(1).w(0).w(0).w(10).w(10).s("MENU").s("Cls").s("");
    t.w(0).w(0).w(5).w(5).w(1).d(WS_CHILD).b(0x82).s("hi").b(0);
    auto dialog = readDialogTemplate(t.out, nullptr);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->hasFont);
    EXPECT_EQ(dialog->className, "Cls");
    ASSERT_EQ(dialog->items.size(), 1u);
    EXPECT_EQ(dialog->items[0].className, "static");
    EXPECT_EQ(dialog->items[0].text, "hi");
}

// Each prefix is a template cut short somewhere: none may be read.
TEST(DialogTemplate, EveryTruncationIsRefused) {
    std::vector<BYTE> whole = fullTemplate().out;
    // The lengths start at 0, the empty input, and stop one short of the whole template, which is
    // valid.
    for (size_t length = 0; length < whole.size(); ++length) {
        std::vector<BYTE> cut(whole.begin(), whole.begin() + long(length));
        std::string why;
        EXPECT_FALSE(readDialogTemplate(cut, &why)) << "length " << length;
        EXPECT_FALSE(why.empty()) << "length " << length;
    }
}

TEST(DialogTemplate, DamagedItemsAreRefused) {
    struct Case {
        const char* what;
        BYTE classByte;  // 0: a name follows, here the empty one
        const char* reason;
    } cases[] = {
        {"unknown class byte", 0x86, "unknown control class"},
        {"empty class name", 0x00, "class name missing"},
    };
    for (const Case& c : cases) {
        Bytes t;
        t.d(WS_POPUP).b(1).w(0).w(0).w(10).w(10).b(0).s("").s("");
        // A class byte of 0 starts a name, and that same 0 also ends it, which makes the name
        // empty.
        t.w(0).w(0).w(5).w(5).w(1).d(WS_CHILD).b(c.classByte).s("text").b(0);
        std::string why;
        EXPECT_FALSE(readDialogTemplate(t.out, &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

}  // namespace
