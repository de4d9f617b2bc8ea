/*
 * Turns a resource script into one flat list of tokens, with #include files read in place and
 * #define names replaced. run() walks a text and sends # lines to directive(), which records a
 * macro or calls run() again for an included file; other tokens pass through emit(). Macros and
 * output are shared by the nested runs, so a name defined in an included file holds for what
 * follows the #include. finish() adds the End token and gives the list away, so it must be the
 * last call.
 */
#include "lexer.h"

#include <cctype>
#include <map>
#include <set>

#include "diagnostic.h"

namespace rc {
namespace {

// The root script runs at depth 0 and the deepest include at 15. The limit also stops a file that
// includes itself.
constexpr int kMaxIncludeDepth = 16;

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Lexer {
public:
    Lexer(const std::filesystem::path& root, const FileReader& reader)
        : folder_(root.parent_path()), reader_(reader) {}

    void run(std::string_view text, const std::string& file, int depth);
    TokenizedScript finish(const std::string& rootFile);

private:
    // A place in one text. Each file being read has its own, so the line count resumes correctly
    // after an #include.
    struct Cursor {
        std::string_view text;
        size_t pos = 0;
        std::string file;
        int line = 1;
        bool atEnd() const { return pos >= text.size(); }
        // Gives a zero character past the end, so looking ahead needs no length check.
        char peek(size_t ahead = 0) const {
            return pos + ahead < text.size() ? text[pos + ahead] : '\0';
        }
    };

    [[noreturn]] static void fail(const Cursor& at, const std::string& message) {
        throw CompileError({at.file, at.line, message});
    }

    void skipSpaceAndComments(Cursor& at, bool stopAtNewline);
    Token lexToken(Cursor& at);
    Token lexNumber(Cursor& at);
    Token lexString(Cursor& at);
    void directive(Cursor& at, int depth);
    std::vector<Token> restOfLine(Cursor& at);
    void emit(Token token, std::set<std::string>& expanding);

    std::filesystem::path folder_;
    // Only a reference: the reader must outlive the Lexer.
    const FileReader& reader_;
    std::map<std::string, std::vector<Token>> defines_;
    TokenizedScript script_;
};

// With stopAtNewline the newline is left unread, which is how a directive finds its end. A block
// comment is skipped whole even then, so a directive can go on after a comment that spans lines.
void Lexer::skipSpaceAndComments(Cursor& at, bool stopAtNewline) {
    while (!at.atEnd()) {
        char c = at.peek();
        if (c == '\n') {
            if (stopAtNewline) return;
            ++at.line;
            ++at.pos;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++at.pos;
        } else if (c == '/' && at.peek(1) == '/') {
            while (!at.atEnd() && at.peek() != '\n') ++at.pos;
        } else if (c == '/' && at.peek(1) == '*') {
            // Remembered so that the error points at where the comment began and not at the end of
            // the text.
            int opened = at.line;
            at.pos += 2;
            while (!at.atEnd() && !(at.peek() == '*' && at.peek(1) == '/')) {
                if (at.peek() == '\n') ++at.line;
                ++at.pos;
            }
            if (at.atEnd()) {
                at.line = opened;
                fail(at, "unterminated /* comment");
            }
            at.pos += 2;
        } else {
            return;
        }
    }
}

// Takes every name character, so 12ab is one bad number and not 12 followed by a name. The token's
// text keeps the full spelling: 0x1FL has the value 31 with isLong set. A leading zero does not
// mean octal, so 010 is ten.
Token Lexer::lexNumber(Cursor& at) {
    Token token{TokenKind::Number, "", 0, false, at.file, at.line};
    size_t start = at.pos;
    while (isNameChar(at.peek())) ++at.pos;
    std::string_view text = at.text.substr(start, at.pos - start);
    token.text = std::string(text);
    if (!text.empty() && (text.back() == 'L' || text.back() == 'l')) {
        token.isLong = true;
        text.remove_suffix(1);
    }
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    uint64_t value = 0;
    for (char c : text) {
        int digit = std::isdigit(static_cast<unsigned char>(c))           ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::toupper(c) - 'A' + 10
                                                                          : -1;
        if (digit < 0) fail(at, "bad number '" + token.text + "'");
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        // Tested after every digit: value is at most 0xFFFFFFFF before each step, so the 64-bit
        // arithmetic cannot overflow.
        if (value > 0xFFFFFFFFu) fail(at, "number '" + token.text + "' does not fit 32 bits");
    }
    if (text.empty()) fail(at, "bad number '" + token.text + "'");
    token.value = static_cast<uint32_t>(value);
    return token;
}

// Strings are bytes of the Windows ANSI code page. The script itself is read
// as plain ASCII so that its encoding cannot change them: any other byte must
// be written as an escape.
Token Lexer::lexString(Cursor& at) {
    Token token{TokenKind::String, "", 0, false, at.file, at.line};
    ++at.pos;
    for (;;) {
        if (at.atEnd() || at.peek() == '\n') fail(at, "unterminated string");
        char c = at.text[at.pos++];
        if (c == '"') {
            // A doubled quote stands for one quote character, so "a""b" is a single string and not
            // two joined ones.
            if (at.peek() != '"') break;
            ++at.pos;
            token.text += '"';
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            fail(at, "character outside ASCII in a string: write it as an octal escape such as \\231");
        } else if (c != '\\') {
            token.text += c;
        } else {
            // A backslash that ends the text yields a zero character, which the default case
            // refuses as an unknown escape.
            char e = at.atEnd() ? '\0' : at.text[at.pos++];
            switch (e) {
                case 'n': token.text += '\n'; break;
                case 't': token.text += '\t'; break;
                case 'r': token.text += '\r'; break;
                case '\\': token.text += '\\'; break;
                case '"': token.text += '"'; break;
                case 'x': {
                    // Takes two digits at most, so \x41B is the letter A followed by B.
                    int value = 0, count = 0;
                    while (count < 2 && std::isxdigit(static_cast<unsigned char>(at.peek()))) {
                        char h = at.text[at.pos++];
                        value = value * 16 +
                                (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : std::toupper(h) - 'A' + 10);
                        ++count;
                    }
                    if (count == 0) fail(at, "\\x needs hexadecimal digits");
                    token.text += static_cast<char>(value);
                    break;
                }
                default: {
                    if (e < '0' || e > '7') fail(at, std::string("unknown escape \\") + e);
                    // Takes three octal digits at most: \231 is 2 * 64 + 3 * 8 + 1 = 153. Three
                    // digits can reach 511, hence the check against a byte.
                    int value = e - '0', count = 1;
                    while (count < 3 && at.peek() >= '0' && at.peek() <= '7') {
                        value = value * 8 + (at.text[at.pos++] - '0');
                        ++count;
                    }
                    if (value > 0xFF) fail(at, "octal escape above \\377");
                    token.text += static_cast<char>(value);
                }
            }
        }
    }
    return token;
}

// Must be called on the first character of a token, not on space or at the end; the callers see to
// that. A minus is a token of its own, so a Number is never negative.
Token Lexer::lexToken(Cursor& at) {
    char c = at.peek();
    if (isNameStart(c)) {
        size_t start = at.pos;
        while (isNameChar(at.peek())) ++at.pos;
        return {TokenKind::Name, std::string(at.text.substr(start, at.pos - start)), 0, false, at.file,
                at.line};
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return lexNumber(at);
    if (c == '"') return lexString(at);
    static const std::string_view punctuation = ",|+-~(){}";
    if (punctuation.find(c) == std::string_view::npos) {
        std::string shown = std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "?";
        fail(at, "unexpected character '" + shown + "'");
    }
    ++at.pos;
    return {TokenKind::Punct, std::string(1, c), 0, false, at.file, at.line};
}

std::vector<Token> Lexer::restOfLine(Cursor& at) {
    std::vector<Token> tokens;
    for (;;) {
        skipSpaceAndComments(at, true);
        if (at.atEnd() || at.peek() == '\n') return tokens;
        tokens.push_back(lexToken(at));
    }
}

void Lexer::directive(Cursor& at, int depth) {
    ++at.pos;  // '#'
    skipSpaceAndComments(at, true);
    size_t start = at.pos;
    while (isNameChar(at.peek())) ++at.pos;
    std::string name(at.text.substr(start, at.pos - start));

    if (name == "define") {
        skipSpaceAndComments(at, true);
        if (!isNameStart(at.peek())) fail(at, "#define needs a name");
        Token macro = lexToken(at);
        // Only a parenthesis directly after the name means parameters. In #define A (1) the space
        // makes the body three tokens.
        if (at.peek() == '(') fail(at, "#define with parameters is not supported");
        // The body is stored unexpanded and its names are looked up when it is used, so they may
        // be defined later. Defining a name again replaces the old body.
        defines_[macro.text] = restOfLine(at);
    } else if (name == "include") {
        skipSpaceAndComments(at, true);
        // A file named in angle brackets is neither read nor listed among the includes.
        if (at.peek() == '<') {
            while (!at.atEnd() && at.peek() != '\n') ++at.pos;
            return;
        }
        if (at.peek() != '"') fail(at, "#include needs a \"file\" name");
        Token file = lexString(at);
        if (!restOfLine(at).empty()) fail(at, "unexpected text after #include");
        if (depth + 1 >= kMaxIncludeDepth) fail(at, "#include nested too deeply");
        // Resolved against the root script's folder, even when the #include stands in a file from
        // another folder.
        std::filesystem::path path = (folder_ / file.text).lexically_normal();
        std::optional<std::string> content = reader_(path);
        if (!content) fail(at, "cannot read include file '" + file.text + "'");
        script_.includes.push_back(path);
        // The nested run reads content by view, so content must live until it returns; the tokens
        // hold copies of their text.
        run(*content, path.string(), depth + 1);
    } else if (name == "pragma") {
        while (!at.atEnd() && at.peek() != '\n') ++at.pos;
    } else {
        fail(at, "unsupported directive #" + name);
    }
}

// Replaces a #define name by its tokens, which carry the place of the use.
void Lexer::emit(Token token, std::set<std::string>& expanding) {
    // The set holds the names now being replaced. A name met inside its own replacement passes
    // through as it stands, so with #define A A + 1 a use of A becomes A + 1 and the expansion
    // ends.
    if (token.kind == TokenKind::Name && !expanding.count(token.text)) {
        auto macro = defines_.find(token.text);
        if (macro != defines_.end()) {
            if (expanding.size() >= size_t(kMaxNesting))
                throw CompileError({token.file, token.line,
                                    "#define names nested more than " + std::to_string(kMaxNesting) + " levels deep"});
            expanding.insert(token.text);
            for (Token replacement : macro->second) {
                replacement.file = token.file;
                replacement.line = token.line;
                emit(std::move(replacement), expanding);
            }
            // Taken out again so that the name can still be replaced when it next occurs beside
            // this one.
            expanding.erase(token.text);
            return;
        }
    }
    // Adjacent strings join into one, as in C, so that a long text can run over lines.
    if (token.kind == TokenKind::String && !script_.tokens.empty() &&
        script_.tokens.back().kind == TokenKind::String) {
        // The joined token keeps the file and line of its first string. Strings that come from
        // macros join in the same way.
        script_.tokens.back().text += token.text;
        return;
    }
    script_.tokens.push_back(std::move(token));
}

void Lexer::run(std::string_view text, const std::string& file, int depth) {
    Cursor at{text, 0, file, 1};
    bool lineStart = true;
    for (;;) {
        // Passing a newline, even inside a block comment, allows a '#' next. A directive leaves
        // lineStart true, since it stops at its newline or at the end of the text.
        int before = at.line;
        skipSpaceAndComments(at, false);
        if (at.line != before) lineStart = true;
        if (at.atEnd()) return;
        if (at.peek() == '#') {
            if (!lineStart) fail(at, "'#' must begin its line");
            directive(at, depth);
            continue;
        }
        lineStart = false;
        std::set<std::string> expanding;
        emit(lexToken(at), expanding);
    }
}

// The End token takes the place of the last real token, so an error about something missing at the
// end points there. A script without tokens is reported under the root file.
TokenizedScript Lexer::finish(const std::string& rootFile) {
    Token end;
    end.kind = TokenKind::End;
    end.file = rootFile;
    if (!script_.tokens.empty()) {
        end.file = script_.tokens.back().file;
        end.line = script_.tokens.back().line;
    }
    script_.tokens.push_back(end);
    return std::move(script_);
}

}  // namespace

// A CompileError from the lexer is not caught here and reaches the caller.
TokenizedScript tokenize(std::string_view text, const std::filesystem::path& fileName,
                         const FileReader& reader) {
    Lexer lexer(fileName, reader);
    lexer.run(text, fileName.string(), 0);
    return lexer.finish(fileName.string());
}

}  // namespace rc
