/*
 * Feeds short scripts to the resource parser and checks the resources, or the one error, that come
 * back. Every script goes through parse(), which gives it a fixed path and a reader over files
 * held in memory, so nothing touches the disk. The good scripts pin the encoded bytes, the
 * spelling of names and types, and the memory flags; the bad ones pin the exact text of the
 * refusal. A test that needs a data file or an include passes its own reader.
 */
#include "rc_parser.h"

#include <gtest/gtest.h>

#include "memory_files.h"

namespace {

using rc::NameOrOrdinal;

// The directory in the path matters: a file named in the script is looked up beside it, so
// "raw.bin" becomes "res/raw.bin". The default reader holds no files.
rc::Result<rc::ResourceScript> parse(std::string_view text, rc::FileReader reader = memoryFiles({})) {
    return rc::parseResourceScript(text, "res/app.rc", reader);
}

TEST(RcParser, RawDataKeepsWordsLongsAndStringBytes) {
    auto script = parse("1 PIMI\n"
                        "BEGIN\n"
                        "    3, \"Acq\", 0xFFFF, 70000L,\n"
                        "    \"\\0\", -2\n"
                        "END\n"
                        "2 RCDATA { 1, }\n"
                        "3 EMPTY BEGIN END\n");
    ASSERT_TRUE(script) << script.error().text();
    ASSERT_EQ(script->resources.size(), 3u);
    // 3 is a word, 03 00. "Acq" gives its three bytes with no terminator. The L makes 70000,
    // 0x11170, a long: 70 11 01 00. "\0" gives the one zero it spells out, and -2 is the word FE
    // FF.
    const std::vector<uint8_t> pimi = {3, 0, 'A', 'c', 'q', 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00, 0, 0xFE, 0xFF};
    EXPECT_EQ(script->resources[0].data, pimi);
    EXPECT_EQ(script->resources[0].line, 1);
    EXPECT_EQ(script->resources[1].type, (NameOrOrdinal{"", rc::kTypeRcData}));
    // The comma before the closing brace adds no item, and braces serve as BEGIN and END.
    EXPECT_EQ(script->resources[1].data, (std::vector<uint8_t>{1, 0}));
    EXPECT_TRUE(script->resources[2].data.empty());
}

TEST(RcParser, NamesAndTypesAreUpperCasedNumbersStayNumbers) {
    auto files = memoryFiles({{"res/raw.bin", bytes({0, 1, 2, 0xFF})}});
    auto script = parse("#define IDR_TABLE 300\n"
                        "AboutBox fstl BEGIN 1 END\n"
                        "IDR_TABLE _8bam BEGIN 1 END\n"
                        "7 300 BEGIN 1 END\n"
                        "blob Data \"raw.bin\"\n",
                        files);
    ASSERT_TRUE(script) << script.error().text();
    // Type first, then name, the reverse of the script's order. A defined name counts as its
    // number, so IDR_TABLE gives 300, and a numeric type such as 300 stays a number instead of
    // becoming text.
    const std::pair<NameOrOrdinal, NameOrOrdinal> expected[] = {
        {{"FSTL", 0}, {"ABOUTBOX", 0}},
        {{"_8BAM", 0}, {"", 300}},
        {{"", 300}, {"", 7}},
        {{"DATA", 0}, {"BLOB", 0}},
    };
    ASSERT_EQ(script->resources.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(script->resources[i].type, expected[i].first) << i;
        EXPECT_EQ(script->resources[i].name, expected[i].second) << i;
    }
    EXPECT_EQ(script->resources[3].data, (std::vector<uint8_t>{0, 1, 2, 0xFF}));
    EXPECT_EQ(script->dependencies, (std::vector<std::filesystem::path>{"res/raw.bin"}));
}

TEST(RcParser, MemoryOptionsAdjustEachTypesDefaults) {
    struct Case {
        const char* statement;
        uint16_t flags;
    };
    // The bits are 0x0010 movable, 0x0020 pure, 0x0040 preload and 0x1000 discardable. An option
    // changes just its own bit of the type's default: a dialog starts at 0x1030, FIXED takes off
    // 0x0010 and PRELOAD adds 0x0040, leaving 0x1060. Of two options for the same bit the later
    // one wins.
    const Case cases[] = {
        {"1 USER BEGIN END", 0x0030},
        {"1 USER PRELOAD BEGIN END", 0x0070},
        {"1 USER FIXED IMPURE BEGIN END", 0x0000},
        {"1 USER DISCARDABLE LOADONCALL BEGIN END", 0x1030},
        {"1 USER PRELOAD LOADONCALL BEGIN END", 0x0030},
        {"1 DIALOG 0, 0, 10, 10 BEGIN END", 0x1030},
        {"1 DIALOG FIXED PRELOAD 0, 0, 10, 10 BEGIN END", 0x1060},
        {"1 VERSIONINFO BEGIN END", 0x0030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        auto script = parse(c.statement);
        ASSERT_TRUE(script) << script.error().text();
        EXPECT_EQ(script->resources[0].memoryFlags, c.flags);
    }
}

TEST(RcParser, SyntaxErrorsNameFileAndLine) {
    struct Case {
        const char* source;
        const char* file;
        int line;
        const char* message;
    };
    // An error at the end of the text is put on the line of the last token, hence 2 for the
    // unfinished data. The duplicate is found although one type is written in lower case. Lines
    // within an included file are counted from that file's own start, and its name is reported.
    const Case cases[] = {
        {"1 USER BEGIN 1 2 END", "res/app.rc", 1, "expected ',' but found '2'"},
        {"1 USER BEGIN\n 1,\n", "res/app.rc", 2, "missing END of the data"},
        {"1 USER\n\n 5\n", "res/app.rc", 3, "expected BEGIN or a file name but found '5'"},
        {"1 USER BEGIN 70000 END", "res/app.rc", 1, "value 70000 does not fit 16 bits (add L for 32 bits)"},
        {"70000 USER BEGIN END", "res/app.rc", 1, "resource number 70000 does not fit 16 bits"},
        {"\"name\" USER BEGIN END", "res/app.rc", 1, "expected a resource name or number but found a string"},
        {"1 ICON \"a.ico\"", "res/app.rc", 1, "ICON resources are not supported"},
        {"STRINGTABLE BEGIN END", "res/app.rc", 1, "STRINGTABLE resources are not supported"},
        {"1 USER BEGIN END\n2 USER BEGIN END\n1 user BEGIN END\n", "res/app.rc", 3,
         "resource defined twice (first on line 1)"},
        {"\n1 USER \"missing.bin\"", "res/app.rc", 2, "cannot read file 'missing.bin'"},
        {"#include \"ids.h\"\n", "res/ids.h", 2, "unknown name 'NOSUCH'"},
    };
    // Only ids.h exists, which is what makes 'missing.bin' unreadable.
    auto files = memoryFiles({{"res/ids.h", "1 USER BEGIN\n NOSUCH\nEND\n"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto script = parse(c.source, files);
        ASSERT_FALSE(script);
        EXPECT_EQ(script.error().text(), std::string(c.file) + ":" + std::to_string(c.line) + ": " + c.message);
    }
}

}  // namespace
