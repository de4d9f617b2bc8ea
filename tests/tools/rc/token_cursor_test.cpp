/*
 * Checks how a cursor over tokens evaluates numbers, style expressions and data items. Each test
 * turns a line of text into a cursor, calls one of its reading methods, and then looks at the
 * value and at whether the tokens were used up. Bad input is reported by throwing a CompileError,
 * so the refusal tests catch it and compare its diagnostic. The last test holds nesting to a limit
 * of 256 levels.
 */
#include "token_cursor.h"

#include <gtest/gtest.h>

#include "diagnostic.h"
#include "memory_files.h"

namespace {

rc::TokenCursor cursor(std::string_view text) {
    return rc::TokenCursor(rc::tokenize(text, "t.rc", memoryFiles({})).tokens);
}

TEST(TokenCursor, EvaluatesStyleExpressions) {
    struct Case {
        const char* source;
        // A style is kept as bits to set and bits to clear, because NOT must be able to remove a
        // bit that comes from a control's default and not from the expression.
        uint32_t set;
        uint32_t clear;
        uint32_t onDefault;  // applied to WS_CHILD | WS_VISIBLE | WS_TABSTOP
    };
    const uint32_t base = 0x40000000 | 0x10000000 | 0x00010000;
    // In the third row 0x50010000 loses 0x10000000 and gains 0x0B, which gives 0x4001000B. A plain
    // number only adds bits, so the default survives in the "(1 | 2) + 4 - 1" row, where 3 + 4 - 1
    // = 6.
    const Case cases[] = {
        {"WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT", 0x900000C0, 0, base | 0x900000C0},
        {"NOT WS_TABSTOP", 0, 0x00010000, 0x50000000},
        {"BS_OWNERDRAW | NOT WS_VISIBLE", 0x0B, 0x10000000, 0x4001000B},
        {"NOT WS_VISIBLE | WS_VISIBLE", 0x10000000, 0, base},  // a later name sets the bit again
        {"(1 | 2) + 4 - 1", 6, 0, base | 6},
        {"~0x0F", 0xFFFFFFF0, 0, 0xFFFFFFF0},
        {"-1", 0xFFFFFFFF, 0, 0xFFFFFFFF},
        {"WS_CAPTION", 0x00C00000, 0, base | 0x00C00000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto in = cursor(c.source);
        rc::StyleValue value = in.style();
        // Without this an expression cut off at its first operand could still pass in some rows.
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(value.set, c.set);
        EXPECT_EQ(value.clear, c.clear);
        EXPECT_EQ(value.applyTo(base), c.onDefault);
    }
}

TEST(TokenCursor, DataItemsAreWordsLongsOrBytes) {
    // The raw string leaves the backslash of "\0" for the tokenizer to interpret.
    auto in = cursor(R"(1, -1, 0xFFFF, 2L, 0x10000L, 1 | 2L, "ab", "\0")");
    std::vector<uint8_t> data;
    for (;;) {
        in.dataItem(data);
        if (!in.acceptPunct(',')) break;
    }
    EXPECT_TRUE(in.atEnd());
    // One long operand makes the whole item long, so 1 | 2L takes four bytes, 3 0 0 0. 0xFFFF and
    // -1 both fit a word and give the same two bytes. Strings add their bytes without a
    // terminator.
    const std::vector<uint8_t> expected = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 1, 0,
                                           3, 0, 0,    0,    'a', 'b', 0};
    EXPECT_EQ(data, expected);
}

TEST(TokenCursor, RefusesValuesThatDoNotFit) {
    struct Case {
        const char* source;
        // Each case names the method it tries, since the limits differ: word() refuses 65536,
        // while coordinate() is signed and refuses 32768 and -32769. The label passed in opens the
        // message.
        std::function<void(rc::TokenCursor&)> read;
        const char* message;
    };
    // Only here because dataItem() needs somewhere to append; its contents are not looked at.
    std::vector<uint8_t> sink;
    const Case cases[] = {
        {"0x10000", [](rc::TokenCursor& in) { in.word("control id"); }, "control id 65536 does not fit 16 bits"},
        {"32768", [](rc::TokenCursor& in) { in.coordinate("x"); }, "x 32768 does not fit 16 bits"},
        {"-32769", [](rc::TokenCursor& in) { in.coordinate("x"); }, "x -32769 does not fit 16 bits"},
        {"70000", [&](rc::TokenCursor& in) { in.dataItem(sink); }, "value 70000 does not fit 16 bits (add L for 32 bits)"},
        {"1 + NOT 2", [](rc::TokenCursor& in) { in.style(); }, "NOT may only follow '|'"},
        {"NOT 2", [](rc::TokenCursor& in) { in.number(); }, "NOT may only be combined with '|'"},
        {"WS_NOSUCH", [](rc::TokenCursor& in) { in.number(); }, "unknown name 'WS_NOSUCH'"},
        {"(1 | 2", [](rc::TokenCursor& in) { in.number(); }, "expected ')' but found the end of the file"},
        {"\"text\"", [](rc::TokenCursor& in) { in.number(); }, "expected a number but found a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto in = cursor(c.source);
        try {
            c.read(in);
            // Reached only when the read returned normally; otherwise a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const rc::CompileError& error) {
            EXPECT_EQ(error.diagnostic().message, c.message);
            EXPECT_EQ(error.diagnostic().line, 1);
        }
    }
}

// A hostile script once nested 100000 parentheses deep and overflowed the stack.
TEST(TokenCursor, NestingIsBoundedAndTheRefusalNamesTheLine) {
    auto nested = [](int levels, const std::string& open, const std::string& close) {
        std::string text = "\n\n";
        for (int i = 0; i < levels; ++i) text += open;
        text += "1";
        for (int i = 0; i < levels; ++i) text += close;
        return text;
    };
    struct Case {
        const char* name;
        std::string source;
        uint32_t value;  // when accepted
    };
    // An even number of complements or negations cancels out, so 256 of them leave 1.
    const Case accepted[] = {
        {"256 parentheses", nested(256, "(", ")"), 1},
        {"256 complements", nested(256, "~", ""), 1},
        {"256 negations", nested(256, "-", ""), 1},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.name);
        auto in = cursor(c.source);
        EXPECT_EQ(in.number(), c.value);
        EXPECT_TRUE(in.atEnd());
    }
    // 257 is the first depth past the limit. The mixed case opens two levels with each "-(", so
    // its 50000 pairs also make 100000. The value is unused in these rows.
    const Case refused[] = {
        {"257 parentheses", nested(257, "(", ")"), 0},
        {"100000 parentheses", nested(100000, "(", ")"), 0},
        {"100000 complements", nested(100000, "~", ""), 0},
        {"100000 mixed", nested(50000, "-(", ")"), 0},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        auto in = cursor(c.source);
        try {
            in.number();
            ADD_FAILURE() << "no error";
        } catch (const rc::CompileError& error) {
            EXPECT_EQ(error.diagnostic().text(), "t.rc:3: expression nested more than 256 levels deep");
        }
    }
}

}  // namespace
