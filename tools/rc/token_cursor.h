// Reading a resource script's tokens: keywords, punctuation, strings and the
// numeric expressions of RC, with errors that name the place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexer.h"

namespace rc {

// The value of an expression. In a style, "NOT name" clears bits of the
// statement's default style instead of setting any: `set` and `clear` keep
// both, and a later "| name" can set a cleared bit again.
struct StyleValue {
    uint32_t set = 0;
    uint32_t clear = 0;
    bool isLong = false;  // some number in it had the L suffix

    uint32_t applyTo(uint32_t defaultStyle) const { return (defaultStyle & ~clear) | set; }
};

class TokenCursor {
public:
    explicit TokenCursor(std::vector<Token> tokens);

    const Token& peek(size_t ahead = 0) const;
    const Token& next();
    bool atEnd() const { return peek().kind == TokenKind::End; }

    [[noreturn]] void fail(const Token& at, const std::string& message) const;
    [[noreturn]] void failHere(const std::string& message) const { fail(peek(), message); }

    // Keywords of the language are matched regardless of case.
    static bool isKeyword(const Token& token, std::string_view keyword);
    bool peekKeyword(std::string_view keyword) const { return isKeyword(peek(), keyword); }
    bool acceptKeyword(std::string_view keyword);
    bool acceptPunct(char c);
    void expectComma();

    // BEGIN or '{', END or '}'.
    bool peekBegin() const;
    void expectBegin(std::string_view context);
    bool acceptEnd();

    std::string expectString(std::string_view what);
    StyleValue style();
    uint32_t number();
    uint16_t word(std::string_view what);
    int16_t coordinate(std::string_view what);

    // One item of raw data: a string's bytes (no terminator added), a 16-bit
    // word, or a 32-bit value when the L suffix appears in it; little-endian.
    void dataItem(std::vector<uint8_t>& out);

    static std::string describe(const Token& token);

    // One level of the parser's recursion (a parenthesis, a unary operator, a
    // version block) for as long as it lives: a script nested deeper than
    // kMaxNesting is refused at `at` instead of running out of stack.
    class Nesting {
    public:
        Nesting(TokenCursor& in, const Token& at, std::string_view what);
        ~Nesting() { --in_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        TokenCursor& in_;
    };

private:
    StyleValue term(bool allowNot);
    StyleValue unary();
    StyleValue plain(StyleValue value, const Token& at) const;

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace rc
