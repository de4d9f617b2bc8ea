/*
 * Turns the text of a resource script into a list of typed, named byte blobs. The text is first
 * split into tokens, then one statement at a time is read from a shared cursor: name, type, memory
 * options, and a body whose form depends on the type. Dialogs, version blocks and bitmaps go
 * through their own encoders, while other types take a file's bytes or inline data. Errors travel
 * as CompileError exceptions through all of this and become a Result at the public entry point.
 */
#include "rc_parser.h"

#include <cctype>

#include "bitmap_file.h"
#include "dialog_template.h"
#include "lexer.h"
#include "token_cursor.h"
#include "version_info.h"

namespace rc {
namespace {

std::string upper(std::string text) {
    // The cast matters because toupper is undefined for negative values, which a plain char above
    // 0x7F can have.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

struct StandardType {
    // Must be upper case, since isKeyword upper-cases the script's token but not the keyword it is
    // compared with.
    const char* keyword;
    uint16_t id;
    uint16_t defaultMemory;
};

constexpr StandardType kStandardTypes[] = {
    {"BITMAP", kTypeBitmap, kMemoryMoveable | kMemoryPure | kMemoryDiscardable},
    {"DIALOG", kTypeDialog, kMemoryMoveable | kMemoryPure | kMemoryDiscardable},
    {"RCDATA", kTypeRcData, kMemoryMoveable | kMemoryPure},
    {"VERSIONINFO", kTypeVersion, kMemoryMoveable | kMemoryPure},
};
constexpr uint16_t kUserTypeMemory = kMemoryMoveable | kMemoryPure;

// Standard types this compiler does not build; taking them for user-defined
// types would hide the mistake until the loader failed to find them.
constexpr const char* kUnsupportedTypes[] = {"ICON",      "CURSOR",      "MENU",     "ACCELERATORS",
                                             "STRINGTABLE", "FONT",      "FONTDIR",  "MENUEX",
                                             "DIALOGEX",  "MESSAGETABLE"};

// One word after the resource type that changes its memory flags: the bits in `clear` are removed
// first, then those in `set` are added.
struct MemoryOption {
    const char* keyword;
    uint16_t set;
    uint16_t clear;
};

constexpr MemoryOption kMemoryOptions[] = {
    {"MOVEABLE", kMemoryMoveable, 0},      {"FIXED", 0, kMemoryMoveable},
    {"PURE", kMemoryPure, 0},              {"IMPURE", 0, kMemoryPure},
    {"PRELOAD", kMemoryPreload, 0},        {"LOADONCALL", 0, kMemoryPreload},
    {"DISCARDABLE", kMemoryDiscardable, 0},
};

class ScriptParser {
public:
    ScriptParser(const std::filesystem::path& fileName, const FileReader& reader)
        : folder_(fileName.parent_path()), reader_(reader) {}

    ResourceScript parse(std::string_view text, const std::filesystem::path& fileName);

private:
    void statement(TokenCursor& in);
    NameOrOrdinal resourceName(TokenCursor& in);
    uint16_t memoryOptions(TokenCursor& in, uint16_t flags);
    std::string fileBytes(TokenCursor& in, const Token& at, const std::string& name);
    std::vector<uint8_t> rawData(TokenCursor& in);

    std::filesystem::path folder_;
    // Held by reference, so the reader must outlive the parser.
    const FileReader& reader_;
    ResourceScript script_;
};

// Good for one call per parser, since the result is moved out of script_ at the end. The loop ends
// because each statement either consumes at least one token or throws.
ResourceScript ScriptParser::parse(std::string_view text, const std::filesystem::path& fileName) {
    TokenizedScript tokens = tokenize(text, fileName, reader_);
    // Copied before the tokens are moved away; fileBytes later appends the data files to the same
    // list.
    script_.dependencies = tokens.includes;
    TokenCursor in(std::move(tokens.tokens));
    while (!in.atEnd()) statement(in);
    return std::move(script_);
}

// Names are upper-cased here, which lets the duplicate check compare them directly. A quoted
// string is not accepted as a name.
NameOrOrdinal ScriptParser::resourceName(TokenCursor& in) {
    const Token& at = in.next();
    if (at.kind == TokenKind::Name) return {upper(at.text), 0};
    if (at.kind == TokenKind::Number) {
        if (at.value > 0xFFFF) in.fail(at, "resource number " + at.text + " does not fit 16 bits");
        return {"", static_cast<uint16_t>(at.value)};
    }
    in.fail(at, "expected a resource name or number but found " + TokenCursor::describe(at));
}

// Applies options in the order written until a token is not one, so a later option overrides an
// earlier one. BITMAP starts at 0x1030; FIXED makes that 0x1020 and PRELOAD then 0x1060.
uint16_t ScriptParser::memoryOptions(TokenCursor& in, uint16_t flags) {
    for (;;) {
        const MemoryOption* found = nullptr;
        for (const MemoryOption& option : kMemoryOptions)
            if (in.peekKeyword(option.keyword)) found = &option;
        if (!found) return flags;
        in.next();
        flags = static_cast<uint16_t>((flags & ~found->clear) | found->set);
    }
}

// Reads a file named by the script and records it as a dependency once the read has succeeded. An
// absolute name replaces the folder, as the path operator / does; `at` is the token an error
// points to.
std::string ScriptParser::fileBytes(TokenCursor& in, const Token& at, const std::string& name) {
    std::filesystem::path path = (folder_ / name).lexically_normal();
    std::optional<std::string> bytes = reader_(path);
    if (!bytes) in.fail(at, "cannot read file '" + name + "'");
    script_.dependencies.push_back(path);
    return *bytes;
}

// Reads comma-separated items up to END. An empty block gives no bytes, and a comma before END is
// accepted because the loop tests for END again after each comma.
std::vector<uint8_t> ScriptParser::rawData(TokenCursor& in) {
    std::vector<uint8_t> data;
    in.expectBegin("the data");
    while (!in.acceptEnd()) {
        // Without this test dataItem would report that it expected a number, which hides the real
        // mistake.
        if (in.atEnd()) in.failHere("missing END of the data");
        in.dataItem(data);
        if (in.acceptEnd()) break;
        in.expectComma();
    }
    return data;
}

// Parses one resource definition and appends it to script_. The token references taken here stay
// valid while the cursor advances, so errors found late can still point at the start of the
// statement.
void ScriptParser::statement(TokenCursor& in) {
    const Token& first = in.peek();
    // A STRINGTABLE has no name before it, so its keyword is the first token; the check after the
    // name catches types written in the usual place.
    for (const char* type : kUnsupportedTypes)
        if (TokenCursor::isKeyword(first, type)) in.fail(first, std::string(type) + " resources are not supported");

    Resource resource;
    resource.line = first.line;
    resource.name = resourceName(in);

    const Token& typeToken = in.next();
    const StandardType* standard = nullptr;
    for (const StandardType& type : kStandardTypes)
        if (TokenCursor::isKeyword(typeToken, type.keyword)) standard = &type;
    for (const char* type : kUnsupportedTypes)
        if (TokenCursor::isKeyword(typeToken, type))
            in.fail(typeToken, std::string(type) + " resources are not supported");
    if (standard) {
        resource.type = {"", standard->id};
    } else if (typeToken.kind == TokenKind::Name) {
        resource.type = {upper(typeToken.text), 0};
    } else if (typeToken.kind == TokenKind::Number && typeToken.value <= 0xFFFF) {
        resource.type = {"", static_cast<uint16_t>(typeToken.value)};
    } else {
        in.fail(typeToken, "expected a resource type but found " + TokenCursor::describe(typeToken));
    }
    resource.memoryFlags = memoryOptions(in, standard ? standard->defaultMemory : kUserTypeMemory);

    // The choice goes by type value, not by keyword, so a type written as the number 5 is parsed
    // as a dialog just like DIALOG.
    if (resource.type == NameOrOrdinal{"", kTypeDialog}) {
        resource.data = encodeDialogTemplate(parseDialog(in));
    } else if (resource.type == NameOrOrdinal{"", kTypeVersion}) {
        std::optional<std::vector<uint8_t>> data = encodeVersionBlock(parseVersionInfo(in));
        if (!data) in.fail(first, "version information longer than 65535 bytes");
        resource.data = std::move(*data);
    } else if (resource.type == NameOrOrdinal{"", kTypeBitmap}) {
        // Taken before expectString moves the cursor on, so that both the read error and the
        // format error name the file's token.
        const Token& at = in.peek();
        std::string file = fileBytes(in, at, in.expectString("bitmap file name"));
        std::string why;
        std::optional<std::vector<uint8_t>> dib = packedBitmap(file, why);
        if (!dib) in.fail(at, "bitmap '" + at.text + "': " + why);
        resource.data = std::move(*dib);
    } else if (in.peek().kind == TokenKind::String) {
        const Token& at = in.peek();
        std::string file = fileBytes(in, at, in.next().text);
        resource.data.assign(file.begin(), file.end());
    } else if (in.peekBegin()) {
        resource.data = rawData(in);
    } else {
        in.failHere("expected BEGIN or a file name but found " + TokenCursor::describe(in.peek()));
    }

    // Type and name must both match to clash: "logo BITMAP" and "LOGO 2" do, because the keyword
    // becomes ordinal 2 and the name is upper-cased, while a dialog may share a bitmap's name.
    for (const Resource& other : script_.resources)
        if (other.type == resource.type && other.name == resource.name)
            in.fail(first, "resource defined twice (first on line " + std::to_string(other.line) + ")");
    script_.resources.push_back(std::move(resource));
}

}  // namespace

Result<ResourceScript> parseResourceScript(std::string_view text, const std::filesystem::path& fileName,
                                           const FileReader& reader) {
    // CompileError stops here and becomes the Result's error; other exceptions pass through to the
    // caller.
    try {
        return ScriptParser(fileName, reader).parse(text, fileName);
    } catch (const CompileError& error) {
        return error.diagnostic();
    }
}

}  // namespace rc
