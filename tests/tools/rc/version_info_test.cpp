/*
 * Checks the binary version resource, from the VERSIONINFO statement down to single bytes, and the
 * limits of its format. Most tests go through the script parser with no files in memory, while the
 * length test builds a block tree by hand and encodes it directly. The first test works out the
 * expected size of every block, so a change to padding or to the length fields shows up there at
 * once.
 */
#include "version_info.h"

#include <gtest/gtest.h>

#include "memory_files.h"
#include "rc_parser.h"

namespace {

uint16_t wordAt(const std::vector<uint8_t>& data, size_t at) { return data[at] | data[at + 1] << 8; }
uint32_t longAt(const std::vector<uint8_t>& data, size_t at) {
    // The upper word is widened before the shift; as a signed int, 0xFEEF moved up by 16 would not
    // fit.
    return wordAt(data, at) | static_cast<uint32_t>(wordAt(data, at + 2)) << 16;
}

TEST(VersionInfo, BlocksArePaddedToFourAndCountTheirChildren) {
    auto script = rc::parseResourceScript(
        "1 VERSIONINFO\n"
        "FILEVERSION 1, 2, 3, 4\n"
        "PRODUCTVERSION 5, 6\n"
        "FILEFLAGSMASK VS_FFI_FILEFLAGSMASK\n"
        "FILEFLAGS VS_FF_DEBUG\n"
        "FILEOS VOS_DOS_WINDOWS16\n"
        "FILETYPE VFT_DLL\n"
        "FILESUBTYPE 0\n"
        "BEGIN\n"
        "  BLOCK \"SFI\"\n"
        "  BEGIN\n"
        "    VALUE \"Key\", \"abcde\\0\"\n"
        "  END\n"
        "  VALUE \"T\", 0x409, 1252\n"
        "END\n",
        "v.rc", memoryFiles({}));
    ASSERT_TRUE(script) << script.error().text();
    const rc::Resource& resource = script->resources[0];
    EXPECT_EQ(resource.type, (rc::NameOrOrdinal{"", rc::kTypeVersion}));
    const std::vector<uint8_t>& data = resource.data;

    // Root: 4 + "VS_VERSION_INFO\0" (16) + fixed info (52) = 72, then children.
    // "SFI": 4 + "SFI\0" (4) = 8, and its child "Key": 4 + "Key\0" (4) + 6
    // bytes of value padded to 8 = 16; so 24. "T": 4 + "T\0" padded to 4 + 4 = 12.
    ASSERT_EQ(data.size(), 72u + 24u + 12u);
    EXPECT_EQ(wordAt(data, 0), 108);
    EXPECT_EQ(wordAt(data, 2), rc::kFixedInfoSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[4]), 16), std::string("VS_VERSION_INFO\0", 16));
    // Two version numbers share a long, the first in its high half: 1, 2, 3, 4 becomes 0x00010002
    // and 0x00030004. Parts left out count as 0, so 5, 6 fills only the first long of the product
    // version. After the subtype come two longs of date, both zero.
    const uint32_t fixed[] = {0xFEEF04BD, 0x00010000, 0x00010002, 0x00030004, 0x00050006, 0,
                              0x3F,       0x1,        0x00010001, 2,          0,          0, 0};
    for (size_t i = 0; i < std::size(fixed); ++i) EXPECT_EQ(longAt(data, 20 + 4 * i), fixed[i]) << i;

    // The length of a block covers its children and padding, but the value length does not: "Key"
    // is 16 bytes long with a value of 6, the five letters and the zero written in the script.
    // "SFI" has no value of its own, hence 0.
    const std::vector<uint8_t> sfi = {24, 0, 0, 0, 'S', 'F', 'I', 0,
                                      16, 0, 6, 0, 'K', 'e', 'y', 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 72, data.begin() + 96), sfi);
    // Numbers are stored as words, 0x409 as 09 04 and 1252 as E4 04, and their value length is
    // counted in bytes.
    const std::vector<uint8_t> translation = {12, 0, 4, 0, 'T', 0, 0, 0, 0x09, 0x04, 0xE4, 0x04};
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 96, data.end()), translation);
}

TEST(VersionInfo, RefusesBlocksLongerThanTheirLengthField) {
    rc::VersionBlock root = rc::versionRoot({});
    // Alone this child would fit its 16-bit length: 4 + 4 + 0xFFF0 = 65528. The root counts it on
    // top of its own 72 bytes and passes 65535. With 0xFF00 bytes the root comes to 65360 and
    // fits.
    root.children.push_back({"Big", std::vector<uint8_t>(0xFFF0, 'x'), {}});
    EXPECT_FALSE(rc::encodeVersionBlock(root));
    root.children.back().value.resize(0xFF00);
    EXPECT_TRUE(rc::encodeVersionBlock(root));
}

TEST(VersionInfo, SyntaxErrors) {
    struct Case {
        const char* source;
        const char* message;
    };
    // A key ends at its first zero byte in the encoded block, so one holding a zero inside could
    // not be read back whole.
    const Case cases[] = {
        {"1 VERSIONINFO\nFILEDATE 1\nBEGIN END", "v.rc:2: unexpected 'FILEDATE' in VERSIONINFO"},
        {"1 VERSIONINFO BEGIN\n ITEM \"x\" END", "v.rc:2: expected BLOCK or VALUE but found 'ITEM'"},
        {"1 VERSIONINFO BEGIN\n BLOCK \"x\" BEGIN\n", "v.rc:2: missing END of a version block"},
        {"1 VERSIONINFO BEGIN\n VALUE \"a\\0b\", 1 END", "v.rc:2: a key holds a zero byte"},
        {"1 VERSIONINFO FILEVERSION 1, 70000 BEGIN END", "v.rc:1: version number 70000 does not fit 16 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto script = rc::parseResourceScript(c.source, "v.rc", memoryFiles({}));
        ASSERT_FALSE(script);
        EXPECT_EQ(script.error().text(), c.message);
    }
}

TEST(VersionInfo, BlocksNestAtMost256Deep) {
    // Two lines come before the first BLOCK, so block n stands on line n + 2.
    auto script = [](int depth) {
        std::string text = "1 VERSIONINFO\nBEGIN\n";
        for (int i = 0; i < depth; ++i) text += "BLOCK \"b\" BEGIN\n";
        for (int i = 0; i < depth; ++i) text += "END\n";
        return text + "END\n";
    };
    EXPECT_TRUE(rc::parseResourceScript(script(256), "v.rc", memoryFiles({})));
    for (int depth : {257, 100000}) {
        SCOPED_TRACE(depth);
        auto refused = rc::parseResourceScript(script(depth), "v.rc", memoryFiles({}));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text(), "v.rc:259: version blocks nested more than 256 levels deep");
    }
}

}  // namespace
