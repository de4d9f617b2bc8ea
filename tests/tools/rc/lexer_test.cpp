/*
 * Checks how script text becomes tokens: strings decoded to bytes, numbers, #define names expanded
 * and quoted includes spliced in. lex runs the tokenizer under the name dir/app.rc, so the files
 * held in memory need keys that start with dir/. Errors arrive as a thrown CompileError, which
 * lexError turns back into a plain diagnostic to compare.
 */
#include "lexer.h"

#include <gtest/gtest.h>

#include "diagnostic.h"
#include "memory_files.h"

namespace {

rc::TokenizedScript lex(std::string_view text, rc::FileReader reader = memoryFiles({})) {
    return rc::tokenize(text, "dir/app.rc", reader);
}

// When nothing is thrown, the failure is recorded and an empty diagnostic returned, so the
// caller's own comparisons fail as well instead of the test stopping here.
rc::Diagnostic lexError(std::string_view text, rc::FileReader reader = memoryFiles({})) {
    try {
        lex(text, reader);
    } catch (const rc::CompileError& error) {
        return error.diagnostic();
    }
    ADD_FAILURE() << "no error for: " << text;
    return {};
}

TEST(Lexer, DecodesStringsToBytes) {
    struct Case {
        const char* source;
        std::string bytes;
    };
    // Octal 123 is 'S', so \1234 gives "S4". The zero byte needs the length constructor, since a
    // std::string made from a literal would stop before it. The bytes stay as written: \231 is the
    // single byte 0x99.
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("a\nb\tc\rd")", "a\nb\tc\rd"},
        {R"("\\ \"")", "\\ \""},
        {R"("say ""hi""")", "say \"hi\""},
        {R"("\0")", std::string(1, '\0')},
        {R"("\231 \251")", "\x99 \xA9"},
        {R"("\1234")", "S4"},        // three octal digits at most
        {R"("\x41\x4a\x4B5")", "AJK5"},  // two hex digits at most
        {R"("one" "two")", "onetwo"},
        {R"("")", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto script = lex(c.source);
        // Two tokens are the string and the end marker. For "one" "two" this also shows that
        // neighbouring strings join into one token.
        ASSERT_EQ(script.tokens.size(), 2u);
        EXPECT_EQ(script.tokens[0].kind, rc::TokenKind::String);
        EXPECT_EQ(script.tokens[0].text, c.bytes);
    }
}

TEST(Lexer, ReadsNumbers) {
    struct Case {
        const char* source;
        uint32_t value;
        bool isLong;
    };
    // isLong follows the L suffix alone, not the size: 4294967295 needs 32 bits but is not long.
    const Case cases[] = {
        {"0", 0, false},         {"4455", 4455, false},          {"0x1167", 0x1167, false},
        {"0XfFfF", 0xFFFF, false}, {"70000L", 70000, true},      {"0xFEEF04BDl", 0xFEEF04BD, true},
        {"4294967295", 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto script = lex(c.source);
        EXPECT_EQ(script.tokens[0].kind, rc::TokenKind::Number);
        EXPECT_EQ(script.tokens[0].value, c.value);
        EXPECT_EQ(script.tokens[0].isLong, c.isLong);
    }
}

TEST(Lexer, ExpandsDefinesAndSplicesQuotedIncludes) {
    auto files = memoryFiles({{"dir/ids.h", "#pragma once\n#define IDD_MAIN 7 // main\n#define BOTH IDD_MAIN | 8\n"}});
    // The reader holds no windows.h, so an attempt to open it would fail; includes in angle
    // brackets are skipped and not listed. The #define after the comment still counts as beginning
    // its line.
    auto script = lex("#include <windows.h>\n"
                      "#include \"ids.h\"\n"
                      "/* a comment\n   over lines */ #define SELF SELF\n"
                      "BOTH SELF\n",
                      files);
    ASSERT_EQ(script.tokens.size(), 5u);
    EXPECT_EQ(script.tokens[0].value, 7u);
    EXPECT_EQ(script.tokens[1].text, "|");
    EXPECT_EQ(script.tokens[2].value, 8u);
    EXPECT_EQ(script.tokens[3].text, "SELF");  // a name naming itself expands once
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(script.tokens[i].file, "dir/app.rc");
        EXPECT_EQ(script.tokens[i].line, 5);
    }
    ASSERT_EQ(script.includes.size(), 1u);
    EXPECT_EQ(script.includes[0], "dir/ids.h");
}

TEST(Lexer, ErrorsNameFileAndLine) {
    struct Case {
        const char* source;
        const char* file;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"1 X\n\"open\n", "dir/app.rc", 2, "unterminated string"},
        {"\n\n/* never closed\n\n", "dir/app.rc", 3, "unterminated /* comment"},
        {"\"caf\xC3\xA9\"", "dir/app.rc", 1, "character outside ASCII in a string: write it as an octal escape such as \\231"},
        {"\"\\q\"", "dir/app.rc", 1, "unknown escape \\q"},
        {"\"\\777\"", "dir/app.rc", 1, "octal escape above \\377"},
        {"1 X\n  12abc", "dir/app.rc", 2, "bad number '12abc'"},
        {"99999999999", "dir/app.rc", 1, "number '99999999999' does not fit 32 bits"},
        {"1 X ;", "dir/app.rc", 1, "unexpected character ';'"},
        {"#ifdef X\n", "dir/app.rc", 1, "unsupported directive #ifdef"},
        {"#define F(x) x\n", "dir/app.rc", 1, "#define with parameters is not supported"},
        {"\n#include \"missing.h\"\n", "dir/app.rc", 2, "cannot read include file 'missing.h'"},
        {"#include \"bad.h\"\n", "dir/bad.h", 2, "unterminated string"},
        {"#include \"loop.h\"\n", "dir/loop.h", 1, "#include nested too deeply"},
        {"1 X # 2\n", "dir/app.rc", 1, "'#' must begin its line"},
    };
    auto files = memoryFiles({{"dir/bad.h", "#define A 1\n#define B \"x\n"}, {"dir/loop.h", "#include \"loop.h\"\n"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        rc::Diagnostic error = lexError(c.source, files);
        EXPECT_EQ(error.file, c.file);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(Lexer, DefinesNestAtMost256Deep) {
    // NAME1 stands for NAME2, which stands for NAME3, ..., down to a number.
    auto chain = [](int depth) {
        std::string text;
        for (int i = 1; i < depth; ++i)
            text += "#define NAME" + std::to_string(i) + " NAME" + std::to_string(i + 1) + "\n";
        text += "#define NAME" + std::to_string(depth) + " 7\n";
        return text + "1 X\nNAME1\n";
    };
    // The tokens are 1, X, the 7 that NAME1 ends in, and the end marker.
    auto tokens = lex(chain(256)).tokens;
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[2].value, 7u);
    for (int depth : {257, 100000}) {
        SCOPED_TRACE(depth);
        // The definitions alone are accepted, and the error comes where NAME1 is used. That is
        // line depth + 2, after the definitions and the line "1 X". The chain of 100000 shows that
        // the limit is applied on the way down, before the depth can exhaust the stack.
        rc::Diagnostic error = lexError(chain(depth));
        EXPECT_EQ(error.text(), "dir/app.rc:" + std::to_string(depth + 2) +
                                    ": #define names nested more than 256 levels deep");
    }
}

}  // namespace
