/*
 * Walks a token list and evaluates the numeric expressions in it. The accept methods consume a
 * token when it matches and otherwise leave the position alone, while the expect methods throw a
 * CompileError instead. Expressions go from style through term to unary, which calls style again
 * for parentheses; number, word, coordinate and dataItem build on style and add their own range
 * checks.
 */
#include "token_cursor.h"

#include <cctype>

#include "diagnostic.h"
#include "style_names.h"

namespace rc {

TokenCursor::TokenCursor(std::vector<Token> tokens) : tokens_(std::move(tokens)) {
    // Guarantees a closing End token, so the list is never empty and peek and next can rely on a
    // last element.
    if (tokens_.empty() || tokens_.back().kind != TokenKind::End) tokens_.push_back(Token{});
}

// Looking past the end gives the last token. The list does not change after construction, so
// returned references stay valid as the cursor moves.
const Token& TokenCursor::peek(size_t ahead) const {
    return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
}

const Token& TokenCursor::next() {
    const Token& token = tokens_[pos_];
    // The cursor stays on the last token, so further calls keep returning End.
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return token;
}

void TokenCursor::fail(const Token& at, const std::string& message) const {
    throw CompileError({at.file, at.line, message});
}

std::string TokenCursor::describe(const Token& token) {
    switch (token.kind) {
        case TokenKind::End: return "the end of the file";
        case TokenKind::String: return "a string";
        default: return "'" + token.text + "'";
    }
}

TokenCursor::Nesting::Nesting(TokenCursor& in, const Token& at, std::string_view what) : in_(in) {
    // Checked before the increment: when this throws, the destructor does not run, so depth_ must
    // not have been raised yet. Level 256 is accepted and level 257 refused.
    if (in_.depth_ >= kMaxNesting)
        in_.fail(at, std::string(what) + " nested more than " + std::to_string(kMaxNesting) + " levels deep");
    ++in_.depth_;
}

bool TokenCursor::isKeyword(const Token& token, std::string_view keyword) {
    if (token.kind != TokenKind::Name || token.text.size() != keyword.size()) return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(token.text[i])) != keyword[i]) return false;
    return true;
}

bool TokenCursor::acceptKeyword(std::string_view keyword) {
    if (!peekKeyword(keyword)) return false;
    next();
    return true;
}

bool TokenCursor::acceptPunct(char c) {
    if (peek().kind != TokenKind::Punct || peek().text[0] != c) return false;
    next();
    return true;
}

void TokenCursor::expectComma() {
    if (!acceptPunct(',')) failHere("expected ',' but found " + describe(peek()));
}

bool TokenCursor::peekBegin() const {
    return peekKeyword("BEGIN") || (peek().kind == TokenKind::Punct && peek().text == "{");
}

void TokenCursor::expectBegin(std::string_view context) {
    if (!acceptKeyword("BEGIN") && !acceptPunct('{'))
        failHere("expected BEGIN of " + std::string(context) + " but found " + describe(peek()));
}

bool TokenCursor::acceptEnd() { return acceptKeyword("END") || acceptPunct('}'); }

std::string TokenCursor::expectString(std::string_view what) {
    if (peek().kind != TokenKind::String)
        failHere("expected " + std::string(what) + " in quotes but found " + describe(peek()));
    return next().text;
}

// '|', '+' and '-' have equal precedence and group from the left, so 1 | 2 + 3 is 6. For "1 | NOT
// 2 | 2", set and clear go from 1 and 0 to 1 and 2, then to 3 and 0: the last operand wins for
// each bit.
StyleValue TokenCursor::style() {
    StyleValue value = term(true);
    for (;;) {
        const Token& op = peek();
        if (acceptPunct('|')) {
            StyleValue right = term(true);
            value.set = (value.set & ~right.clear) | right.set;
            value.clear = (value.clear & ~right.set) | right.clear;
            value.isLong |= right.isLong;
        } else if (acceptPunct('+') || acceptPunct('-')) {
            bool add = op.text == "+";
            // Cleared bits have no meaning in a sum, so plain refuses them on either side. The
            // arithmetic wraps at 32 bits.
            StyleValue right = plain(term(false), op);
            value = plain(value, op);
            value.set = add ? value.set + right.set : value.set - right.set;
            value.isLong |= right.isLong;
        } else {
            return value;
        }
    }
}

// NOT applies to the single operand after it, so "NOT 1 | 2" clears 1 and sets 2. The operand's
// bits move from `set` to `clear`.
StyleValue TokenCursor::term(bool allowNot) {
    const Token& at = peek();
    if (acceptKeyword("NOT")) {
        if (!allowNot) fail(at, "NOT may only follow '|'");
        StyleValue operand = plain(unary(), at);
        return {0, operand.set, operand.isLong};
    }
    return unary();
}

StyleValue TokenCursor::unary() {
    const Token& at = next();
    if (at.kind == TokenKind::Punct && (at.text == "~" || at.text == "-")) {
        Nesting level(*this, at, "expression");
        StyleValue operand = plain(unary(), at);
        // Negation is unsigned, so -1 becomes 0xFFFFFFFF, a form that word, coordinate and
        // dataItem recognise as negative.
        operand.set = at.text == "~" ? ~operand.set : 0u - operand.set;
        return operand;
    }
    if (at.kind == TokenKind::Punct && at.text == "(") {
        Nesting level(*this, at, "expression");
        // Cleared bits survive the parentheses, so "1 | (NOT 2)" works like "1 | NOT 2".
        StyleValue inner = style();
        if (!acceptPunct(')')) failHere("expected ')' but found " + describe(peek()));
        return inner;
    }
    if (at.kind == TokenKind::Number) return {at.value, 0, at.isLong};
    if (at.kind == TokenKind::Name) {
        // A built-in name never counts as long, so in raw data it takes two bytes unless a number
        // with L is in the same expression.
        if (std::optional<uint32_t> value = builtInName(at.text)) return {*value, 0, false};
        fail(at, "unknown name '" + at.text + "'");
    }
    fail(at, "expected a number but found " + describe(at));
}

// Passes a value through unless it carries cleared bits, for the places where a plain number is
// needed.
StyleValue TokenCursor::plain(StyleValue value, const Token& at) const {
    if (value.clear != 0) fail(at, "NOT may only be combined with '|'");
    return value;
}

uint32_t TokenCursor::number() {
    const Token& at = peek();
    return plain(style(), at).set;
}

uint16_t TokenCursor::word(std::string_view what) {
    const Token& at = peek();
    uint32_t value = number();
    // Negative values such as -1 are accepted as their 16-bit two's complement.
    if (value > 0xFFFF && value < 0xFFFF8000u)
        fail(at, std::string(what) + " " + std::to_string(value) + " does not fit 16 bits");
    return static_cast<uint16_t>(value);
}

// Signed, unlike word: 40000 fits there but is refused here.
int16_t TokenCursor::coordinate(std::string_view what) {
    const Token& at = peek();
    auto value = static_cast<int32_t>(number());
    if (value < -32768 || value > 32767)
        fail(at, std::string(what) + " " + std::to_string(value) + " does not fit 16 bits");
    return static_cast<int16_t>(value);
}

void TokenCursor::dataItem(std::vector<uint8_t>& out) {
    if (peek().kind == TokenKind::String) {
        const std::string& bytes = next().text;
        out.insert(out.end(), bytes.begin(), bytes.end());
        return;
    }
    const Token& at = peek();
    StyleValue value = plain(style(), at);
    // One L anywhere widens the whole item: 1 gives 01 00, while 1 + 1L gives 02 00 00 00.
    int size = value.isLong ? 4 : 2;
    if (!value.isLong && value.set > 0xFFFF && value.set < 0xFFFF8000u)
        fail(at, "value " + std::to_string(value.set) + " does not fit 16 bits (add L for 32 bits)");
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value.set >> (8 * i)));
}

}  // namespace rc
