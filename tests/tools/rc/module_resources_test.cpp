// The module's own .def and .rc: what the host and the dialogs rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "def_parser.h"
#include "rc_parser.h"

namespace {

namespace fs = std::filesystem;

// Both inputs are read from the source tree when the tests run, so QM5_SOURCE_DIR must name a tree
// that is present then.
const fs::path kResources = fs::path(QM5_SOURCE_DIR) / "module/resources";

// Binary mode keeps line ends and zero bytes as they are stored. A file that can't be opened gives
// an empty string rather than an error, so the failure only shows in what the parser makes of it.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ModuleResources : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the script is parsed a single time and the tests share the
    // result. If parsing fails, the assignment is not reached and script_ stays empty.
    static void SetUpTestSuite() {
        fs::path rc = kResources / "QM5Capt.rc";
        auto parsed = rc::parseResourceScript(readText(rc), rc);
        ASSERT_TRUE(parsed) << parsed.error().text();
        script_ = parsed.value();
    }

    // Returns the first match, as a pointer into script_ that lives only as long as script_ is
    // left alone. An identifier has either its text or its number filled in, the other half being
    // empty or 0, and both halves take part in the comparison.
    static const rc::Resource* find(const rc::NameOrOrdinal& type, const rc::NameOrOrdinal& name) {
        for (const rc::Resource& resource : script_.resources)
            if (resource.type == type && resource.name == name) return &resource;
        return nullptr;
    }

    // A missing resource is recorded as a failure and gives an empty vector. EXPECT is used
    // because a fatal assertion can't return from a function with a result, so callers must check
    // the size before they index.
    static std::vector<uint8_t> data(const rc::NameOrOrdinal& type, const rc::NameOrOrdinal& name) {
        const rc::Resource* resource = find(type, name);
        EXPECT_NE(resource, nullptr) << type.name << type.ordinal << " " << name.name << name.ordinal;
        return resource ? resource->data : std::vector<uint8_t>{};
    }

    static rc::ResourceScript script_;
};

rc::ResourceScript ModuleResources::script_;

// The view must carry its own length: built from a plain literal it would end at the first zero
// byte.
std::vector<uint8_t> raw(std::string_view text) { return {text.begin(), text.end()}; }

TEST_F(ModuleResources, HostResourcesAreTheirExactBytes) {
    // The length 32 is spelled out because the second byte is already zero; without it only the
    // leading 3 would be compared.
    const auto pimi = raw(std::string_view("\3\0Acquire\0\4\0\0\0\0\0\x10\0\0\0\xFF\xFF    \0\0\0\0\0\0", 32));
    EXPECT_EQ(data({"PIMI", 0}, {"", 1}), pimi);

    const auto title = data({"_8BAM", 0}, {"", 1});
    const auto expected = raw(std::string_view("\3\0Vorrel QM5 Capture...\0\0\0\0\0\0\0\0\0", 32));
    EXPECT_EQ(title, expected);
    ASSERT_EQ(title.size(), 32u);
    // Two leading bytes and 21 characters put the last dot at index 22 and the terminator at 23;
    // nine zeros fill the record to 32.
    EXPECT_EQ(title[23], 0);
    EXPECT_EQ(title[22], '.');
}

TEST_F(ModuleResources, FontStylesFollowTheTable) {
    struct Style {
        uint16_t id;
        uint8_t points;
        const char* face;
    };
    const Style styles[] = {{100, 18, "Times New Roman"}, {101, 12, "Times New Roman"}, {105, 9, "Arial"}, {106, 9, "Arial"}};
    for (const Style& style : styles) {
        SCOPED_TRACE(style.id);
        // Starting from zeros supplies bytes 1 and 3, the terminator of the face name and the
        // padding. The name begins at byte 4, so it must stay under 28 characters to leave room
        // for a terminator: "Times New Roman" ends at byte 18.
        std::vector<uint8_t> expected(32, 0);
        expected[0] = style.points;
        expected[2] = 100;  // weight 400, stored divided by 4
        std::string face = style.face;
        std::copy(face.begin(), face.end(), expected.begin() + 4);
        EXPECT_EQ(data({"FSTL", 0}, {"", style.id}), expected);
    }
}

// Little-endian and without a bounds check. The top byte is made unsigned before the shift, since
// a byte such as 0x90 moved up by 24 would not fit a signed int.
uint32_t longAt(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

struct Control {
    uint16_t x, y, cx, cy, id;
    uint32_t style;
    uint8_t classByte;
    std::string text;
};

// Walks the packed items of a dialog template from at, which must stand on the first item, and
// leaves at just past the last one. The number of items comes from byte 4 of the template. Nothing
// is checked against the size, so a wrong count or a lost terminator would read beyond the data.
std::vector<Control> controls(const std::vector<uint8_t>& d, size_t& at) {
    std::vector<Control> result;
    auto word = [&](size_t i) { return static_cast<uint16_t>(d[i] | d[i + 1] << 8); };
    int count = d[4];
    for (int i = 0; i < count; ++i) {
        // The fixed part is five words, a long and a byte, 10 + 4 + 1 = 15 bytes. With its text,
        // terminator and count byte an "OK" button takes 15 + 2 + 2 = 19.
        Control c{word(at), word(at + 2), word(at + 4), word(at + 6), word(at + 8), longAt(d, at + 10), d[at + 14], ""};
        at += 15;
        while (d[at] != 0) c.text += static_cast<char>(d[at++]);
        at += 2;  // terminator, extra byte count 0
        result.push_back(c);
    }
    return result;
}

// WS_CHILD | WS_VISIBLE. The expected styles below add to it only what a control has beyond these
// two.
constexpr uint32_t kChildVisible = 0x50000000;

TEST_F(ModuleResources, AboutBoxTemplate) {
    const auto d = data({"", rc::kTypeDialog}, {"ABOUTBOX", 0});
    ASSERT_GT(d.size(), 30u);
    // WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT. The last flag, 0x40, is why a point size
    // and a face name follow in the header.
    EXPECT_EQ(longAt(d, 0), 0x900000C0u);
    EXPECT_EQ(d[4], 7);
    // Four words for x, y, width and height, one zero byte each for menu, class and caption, then
    // 10 points as a word and the face name: 8 + 3 + 2 + 6 = 19 bytes, from 5 to 24.
    const std::vector<uint8_t> header = {22, 0, 17, 0, 150, 0, 170, 0, 0, 0, 0, 10, 0, 'A', 'r', 'i', 'a', 'l', 0};
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 5, d.begin() + 24), header);
    size_t at = 24;
    auto list = controls(d, at);
    // Ending exactly at the size shows that no item was misread and that nothing trails the last
    // one.
    EXPECT_EQ(at, d.size());
    // Order counts, as items are compared by position. Class 0x80 is a button and 0x82 a static
    // text; 0x0B is BS_OWNERDRAW, and 0x01 on a static centres it. The space after \x99 ends the
    // escape, which would otherwise swallow the hex digits "Ca".
    const Control expected[] = {
        {1, 1, 148, 22, 4455, kChildVisible | 0x0B, 0x80, "Raised Box"},
        {3, 3, 18, 18, 8806, kChildVisible | 0x0B, 0x80, "QM5 Capture Logo"},
        {90, 3, 57, 18, 8808, kChildVisible | 0x0B, 0x80, "Appl Logo"},
        {22, 4, 68, 8, 105, kChildVisible, 0x82, "Version 1.0"},
        {22, 12, 68, 8, 106, kChildVisible, 0x82, "QM5 Capture project"},
        {5, 30, 140, 15, 100, kChildVisible | 0x01, 0x82, "Vorrel QM5\x99 Capture"},
        {20, 50, 110, 120, 101, kChildVisible | 0x01, 0x82, ""},
    };
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(list[i].x, expected[i].x);
        EXPECT_EQ(list[i].y, expected[i].y);
        EXPECT_EQ(list[i].cx, expected[i].cx);
        EXPECT_EQ(list[i].cy, expected[i].cy);
        EXPECT_EQ(list[i].id, expected[i].id);
        EXPECT_EQ(list[i].style, expected[i].style);
        EXPECT_EQ(list[i].classByte, expected[i].classByte);
        // An empty expected text means it is not compared here; the credits are examined after the
        // loop.
        if (!expected[i].text.empty()) {
            EXPECT_EQ(list[i].text, expected[i].text);
        }
    }
    // Thirteen lines of credits, in groups divided by empty lines.
    const std::string& credits = list[6].text;
    EXPECT_EQ(std::count(credits.begin(), credits.end(), '\n'), 12);
    EXPECT_NE(credits.find("All rights reserved.\n\n"), std::string::npos);
}

TEST_F(ModuleResources, CaptureDialogTemplate) {
    const auto d = data({"", rc::kTypeDialog}, {"ACQUIREPARAM", 0});
    ASSERT_GT(d.size(), 30u);
    EXPECT_EQ(longAt(d, 0), 0x900000C0u);
    // Here the size needs both bytes of its words: 0xC2, 0x01 is 450 wide and 0x5E, 0x01 is 350
    // high, at position 50, 50.
    const std::vector<uint8_t> header = {50, 0, 50, 0, 0xC2, 0x01, 0x5E, 0x01, 0, 0, 0, 10, 0, 'A', 'r', 'i', 'a', 'l', 0};
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 5, d.begin() + 24), header);
    size_t at = 24;
    auto list = controls(d, at);
    // 0x08000000 is WS_DISABLED, which keeps the drawn decorations from taking clicks or the
    // focus.
    const uint32_t ownerDrawnDisabled = kChildVisible | 0x08000000 | 0x0B;
    // Ids 1 and 2 are IDOK and IDCANCEL, which the dialog manager sends for Enter and Esc. OK
    // carries WS_GROUP, WS_TABSTOP and the default button style, Cancel only the tab stop.
    const Control expected[] = {
        {1, 1, 148, 22, 4455, ownerDrawnDisabled, 0x80, "Raised Box"},
        {3, 3, 18, 18, 8806, ownerDrawnDisabled, 0x80, "QM5 Capture Logo"},
        {90, 3, 57, 18, 8808, ownerDrawnDisabled, 0x80, "Appl Logo"},
        {22, 4, 68, 8, 105, kChildVisible, 0x82, "Version 1.0"},
        {22, 12, 68, 8, 106, kChildVisible, 0x82, "QM5 Capture project"},
        {196, 128, 46, 14, 1, kChildVisible | 0x00030000 | 0x01, 0x80, "OK"},
        {96, 128, 46, 14, 2, kChildVisible | 0x00010000, 0x80, "Cancel"},
    };
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::tuple{list[i].x, list[i].y, list[i].cx, list[i].cy, list[i].id, list[i].style,
                              list[i].classByte, list[i].text}),
                  (std::tuple{expected[i].x, expected[i].y, expected[i].cx, expected[i].cy, expected[i].id,
                              expected[i].style, expected[i].classByte, expected[i].text}));
    }
}

TEST_F(ModuleResources, BitmapsHaveTheirSizesAndDepths) {
    struct Bitmap {
        uint16_t id;
        int32_t width, height;
        uint16_t bitCount;
        uint32_t colours;
    };
    const Bitmap bitmaps[] = {{8806, 32, 32, 24, 0}, {25190, 32, 32, 1, 2}, {8808, 90, 17, 8, 256}};
    for (const Bitmap& b : bitmaps) {
        SCOPED_TRACE(b.id);
        const auto d = data({"", rc::kTypeBitmap}, {"", b.id});
        ASSERT_GE(d.size(), 40u);
        EXPECT_EQ(longAt(d, 0), 40u);
        EXPECT_EQ(static_cast<int32_t>(longAt(d, 4)), b.width);
        EXPECT_EQ(static_cast<int32_t>(longAt(d, 8)), b.height);
        EXPECT_EQ(d[14], b.bitCount);
        // Rows are padded to 32 bits. For 90 pixels of 8 bits, (720 + 31) / 32 * 4 = 92 bytes, so
        // that bitmap is 40 + 4 * 256 + 92 * 17 = 2628 bytes in all.
        uint32_t stride = (b.width * b.bitCount + 31) / 32 * 4;
        EXPECT_EQ(d.size(), 40 + 4 * b.colours + stride * b.height);
    }
    // The mask: black at index 0, white at index 1.
    const auto mask = data({"", rc::kTypeBitmap}, {"", 25190});
    // The colour table starts right after the 40-byte header, four bytes to an entry.
    EXPECT_EQ(longAt(mask, 40), 0x000000u);
    EXPECT_EQ(longAt(mask, 44), 0xFFFFFFu);
    EXPECT_EQ(find({"", rc::kTypeBitmap}, {"", 25192}), nullptr);  // the wordmark has no mask
}

TEST_F(ModuleResources, VersionAndDefinition) {
    const auto version = data({"", rc::kTypeVersion}, {"", 1});
    ASSERT_GT(version.size(), 72u);
    // The first word of the root block counts the whole resource, so nothing may be appended after
    // the block.
    EXPECT_EQ(version[0] | version[1] << 8, static_cast<int>(version.size()));
    EXPECT_EQ(longAt(version, 20), 0xFEEF04BDu);

    fs::path def = kResources / "QM5Capt.def";
    auto module = rc::parseModuleDefinition(readText(def), def.string());
    ASSERT_TRUE(module) << module.error().text();
    EXPECT_EQ(module->name, "QM5Capt");
    EXPECT_EQ(module->description, "QM5 Capture Photoshop Plugin Module");
    EXPECT_EQ(module->flags, rc::kModuleLibrary | rc::kModuleSingleData | rc::kModuleWinApi);
    EXPECT_EQ(module->expectedVersion, 0x0300);
    EXPECT_EQ(module->heapSize, 0);
    // The bool marks names kept in the resident table. Entries are compared in the order of the
    // definition, and the ordinals needn't be consecutive: 4 is followed by 100.
    const std::tuple<uint16_t, std::string, bool> exports[] = {
        {1, "ENTRYPOINT1", false}, {2, "ACQUIREPROC", false}, {3, "WEP", true},
        {4, "___EXPORTEDSTUB", true}, {100, "ABOUT", false},
    };
    ASSERT_EQ(module->exports.size(), std::size(exports));
    for (size_t i = 0; i < std::size(exports); ++i)
        EXPECT_EQ((std::tuple{module->exports[i].ordinal, module->exports[i].name, module->exports[i].residentName}),
                  exports[i]) << i;
}

}  // namespace
