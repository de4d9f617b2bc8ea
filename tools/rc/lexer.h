// Tokens of a resource script, after the preprocessor's work: comments gone,
// #include files spliced in, #define names replaced by their tokens, adjacent
// strings joined.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "file_reader.h"

namespace rc {

// The deepest nesting the compiler follows, of #define names within names, of
// parentheses and unary operators, of version blocks: far beyond any real
// script, and far short of what would exhaust the stack.
constexpr int kMaxNesting = 256;

enum class TokenKind { Name, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;     // Name: as written; String: the decoded bytes; Punct: the character
    uint32_t value = 0;   // Number
    bool isLong = false;  // Number written with an L suffix
    std::string file;
    int line = 0;
};

struct TokenizedScript {
    std::vector<Token> tokens;  // ends with one End token
    std::vector<std::filesystem::path> includes;
};

// Throws CompileError. Quoted #include files are read through `reader`,
// relative to the folder of `fileName`; <angle> includes are skipped, since
// the names they would supply are built into the compiler.
TokenizedScript tokenize(std::string_view text, const std::filesystem::path& fileName,
                         const FileReader& reader);

}  // namespace rc
