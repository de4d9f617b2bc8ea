/*
 * Checks the parser of module definition files, which takes the text and a file name and returns
 * either a module or an error with file, line and message. One long definition covers the
 * statements together, including how exports get their ordinals. Two tables then vary single
 * statements: the first for the flags and version that result, the second for the error text and
 * the line it is reported on.
 */
#include "def_parser.h"

#include <gtest/gtest.h>

namespace {

using rc::parseModuleDefinition;

TEST(DefParser, ReadsNamesPropertiesAndExports) {
    // Each literal is one line of the definition, so adding or removing one shifts the line number
    // expected for WEP below. ENTRY@1 has no space on purpose: the '@' alone must end the name.
    auto module = parseModuleDefinition(
        "; a comment line\n"
        "LIBRARY  Sample   ; trailing comment\n"
        "DESCRIPTION 'A module; with a semicolon'\n"
        "EXETYPE WINDOWS 3.1\n"
        "CODE PRELOAD MOVEABLE DISCARDABLE\n"
        "DATA PRELOAD MOVEABLE SINGLE\n"
        "HEAPSIZE 0x400\n"
        "STACKSIZE 8192\n"
        "SEGMENTS\n"
        "    _TEXT CLASS 'CODE' PRELOAD\n"
        "IMPORTS\n"
        "    KERNEL.GETVERSION\n"
        "EXPORTS\n"
        "    ZETA @7\n"
        "    ALPHA\n"
        "    WEP @3 RESIDENTNAME NODATA\n"
        "    BETA\n"
        "    ENTRY@1\n",
        "sample.def");
    ASSERT_TRUE(module) << module.error().text();
    EXPECT_EQ(module->name, "Sample");
    EXPECT_EQ(module->description, "A module; with a semicolon");
    EXPECT_EQ(module->flags, rc::kModuleLibrary | rc::kModuleSingleData | rc::kModuleWinApi);
    // The major version is in the high byte and the minor in the low one. The minor counts in
    // hundredths, so 3.1 means 3.10 and gives 3 and 10, or 0x030A.
    EXPECT_EQ(module->expectedVersion, 0x030A);
    EXPECT_EQ(module->heapSize, 0x400);
    EXPECT_EQ(module->stackSize, 8192);

    // Sorted by ordinal; exports without one fill the lowest free ordinals, in
    // file order, and keep their names resident.
    struct Expected {
        uint16_t ordinal;
        const char* name;
        bool resident;
    };
    // Ordinals 7, 3 and 1 are given in the text. ALPHA comes first among the rest and takes 2, and
    // BETA skips the used 3 and takes 4. WEP has an ordinal, but its RESIDENTNAME keeps the name
    // resident.
    const Expected expected[] = {
        {1, "ENTRY", false}, {2, "ALPHA", true}, {3, "WEP", true}, {4, "BETA", true}, {7, "ZETA", false}};
    ASSERT_EQ(module->exports.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(module->exports[i].ordinal, expected[i].ordinal);
        EXPECT_EQ(module->exports[i].name, expected[i].name);
        EXPECT_EQ(module->exports[i].residentName, expected[i].resident);
    }
    EXPECT_TRUE(module->exports[2].noData);
    EXPECT_EQ(module->exports[2].line, 16);
}

TEST(DefParser, FlagsAndVersionFollowTheStatements) {
    struct Case {
        const char* text;
        uint16_t flags;
        uint16_t version;
    };
    // With no DATA statement a LIBRARY gets single data and a NAME gets multiple; DATA NONE leaves
    // both flags out. The version is 0x0300 unless EXETYPE gives a number, and keywords match in
    // either case.
    const Case cases[] = {
        {"LIBRARY L", rc::kModuleLibrary | rc::kModuleSingleData, 0x0300},
        {"LIBRARY L\nDATA MULTIPLE", rc::kModuleLibrary | rc::kModuleMultipleData, 0x0300},
        {"LIBRARY L\nDATA NONE", rc::kModuleLibrary, 0x0300},
        {"NAME App", rc::kModuleMultipleData, 0x0300},
        {"NAME App\nDATA SINGLE\nEXETYPE WINDOWS", rc::kModuleSingleData | rc::kModuleWinApi, 0x0300},
        {"library l\nexetype windows 3.10", rc::kModuleLibrary | rc::kModuleSingleData | rc::kModuleWinApi, 0x030A},
        {"LIBRARY L\nEXETYPE WINDOWS 4", rc::kModuleLibrary | rc::kModuleSingleData | rc::kModuleWinApi, 0x0400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto module = parseModuleDefinition(c.text, "m.def");
        ASSERT_TRUE(module) << module.error().text();
        EXPECT_EQ(module->flags, c.flags);
        EXPECT_EQ(module->expectedVersion, c.version);
        EXPECT_EQ(module->description, "");
    }
}

TEST(DefParser, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    // An ordinal must be 1 to 65535, so both 0 and 65536 are refused. Export names that differ
    // only in case count as the same name, and LIBRARY and NAME count as the same statement. A
    // clash is reported on the later line, with the earlier one named in the message. A missing
    // LIBRARY or NAME belongs to no line, so its line is 0.
    const Case cases[] = {
        {"LIBRARY L\nEXPORTS\n  A @1\n  B @1\n", 4, "ordinal @1 already used by 'A' on line 3"},
        {"LIBRARY L\nEXPORTS\n  A @1\n  a @2\n", 4, "export 'a' already given on line 3"},
        {"LIBRARY L\nEXPORTS\n  A @0\n", 3, "export 'A': bad ordinal '0'"},
        {"LIBRARY L\nEXPORTS\n  A @65536\n", 3, "export 'A': bad ordinal '65536'"},
        {"LIBRARY L\nEXPORTS\n  A @\n", 3, "export 'A': '@' needs an ordinal"},
        {"LIBRARY L\nEXPORTS\n  A @1 PRIVATE\n", 3, "export 'A': unknown attribute 'PRIVATE'"},
        {"LIBRARY L\nEXPORTS\n  A=B @1\n", 3, "export 'A': internal names (name=internal) are not supported"},
        {"LIBRARY L\nEXPORTS\n  1A @1\n", 3, "export name '1A' is not an identifier"},
        {"LIBRARY L\nSTUB 'WINSTUB.EXE'\n", 2, "unknown statement 'STUB'"},
        {"LIBRARY L\nNAME M\n", 2, "NAME given twice"},
        {"LIBRARY L\nDESCRIPTION 'open\n", 2, "unterminated quoted text"},
        {"LIBRARY L\nDESCRIPTION plain\n", 2, "DESCRIPTION needs one quoted text"},
        {"LIBRARY L\nEXETYPE OS2\n", 2, "only EXETYPE WINDOWS [version] is supported"},
        {"LIBRARY L\nEXETYPE WINDOWS 3.x\n", 2, "bad Windows version '3.x'"},
        {"LIBRARY L\nCODE SINGLE\n", 2, "unknown CODE attribute 'SINGLE'"},
        {"LIBRARY L\nDATA SINGLE MULTIPLE\n", 2, "DATA gives more than one instance kind"},
        {"LIBRARY L\nHEAPSIZE 65536\n", 2, "HEAPSIZE 65536 does not fit 16 bits"},
        {"LIBRARY L\nHEAPSIZE 1K\n", 2, "bad number '1K'"},
        {"DESCRIPTION 'nothing else'\n", 0, "no LIBRARY or NAME statement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto module = parseModuleDefinition(c.text, "m.def");
        ASSERT_FALSE(module);
        EXPECT_EQ(module.error().file, "m.def");
        EXPECT_EQ(module.error().line, c.line);
        EXPECT_EQ(module.error().message, c.message);
    }
}

}  // namespace
