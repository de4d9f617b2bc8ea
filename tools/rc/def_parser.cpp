// Module-definition files are line oriented: a statement keyword opens each
// line, and the EXPORTS, IMPORTS and SEGMENTS sections run on over the lines
// that follow until the next keyword.
#include "def_parser.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

namespace rc {
namespace {

// A word of a line. The quoted flag keeps "NAME" in quotes apart from the keyword, and a quoted =
// or @ apart from the sign.
struct Word {
    std::string text;
    bool quoted = false;
};

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// A leading digit is refused, so _Fn1 passes and 1Fn does not.
bool isIdentifier(std::string_view name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// parse() cuts the text into lines, statement() fills module_ and sets section_, and lines without
// a keyword go to exportEntry() while an EXPORTS section is open. Exports gather in exports_
// because free ordinals can be handed out only when every stated one is known. The state is not
// reset, so one object serves for one parse.
class DefParser {
public:
    explicit DefParser(std::string fileName) : file_(std::move(fileName)) {}

    ModuleDefinition parse(std::string_view text);

private:
    // With None a line must open with a keyword. Ignored covers IMPORTS and SEGMENTS, whose lines
    // are split into words and then passed over.
    enum class Section { None, Exports, Ignored };

    // Reports at line_, so that must hold the line at fault before the call.
    [[noreturn]] void fail(const std::string& message) const {
        throw CompileError({file_, line_, message});
    }

    std::vector<Word> splitLine(std::string_view line) const;
    void statement(const std::string& keyword, std::vector<Word> args);
    void exportEntry(const std::vector<Word>& words);
    void segmentAttributes(const std::string& keyword, const std::vector<Word>& args);
    uint16_t number(const std::vector<Word>& args, const std::string& keyword) const;
    void once(const std::string& keyword);
    void assignOrdinals();

    std::string file_;
    int line_ = 0;
    Section section_ = Section::None;
    // Statements already met, with LIBRARY entered as NAME.
    std::set<std::string> seen_;
    ModuleDefinition module_;
    bool library_ = false;
    // Optional because DATA NONE is a stated 0, which must not fall back to the default for a
    // library or task.
    std::optional<uint16_t> data_;  // the DATA instance flag, when stated
    std::vector<ExportDefinition> exports_;
    std::vector<bool> numbered_;  // whether each export gave its own ordinal
};

// The signs @ and = are words of their own even without spaces: Foo@12 NODATA gives Foo, @, 12 and
// NODATA. A semicolon ends the line unless it stands in quotes. A carriage return counts as space,
// so CRLF files read the same.
std::vector<Word> DefParser::splitLine(std::string_view line) const {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ';') break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'' || c == '"') {
            // There are no escapes: the text runs to the next quote of the same kind, and the
            // other kind may stand inside it. Empty quotes still give a word.
            size_t close = line.find(c, i + 1);
            if (close == std::string_view::npos) fail("unterminated quoted text");
            words.push_back({std::string(line.substr(i + 1, close - i - 1)), true});
            i = close + 1;
        } else if (c == '@' || c == '=') {
            words.push_back({std::string(1, c), false});
            ++i;
        } else {
            size_t end = i;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) &&
                   line[end] != ';' && line[end] != '@' && line[end] != '=' && line[end] != '\'' &&
                   line[end] != '"')
                ++end;
            words.push_back({std::string(line.substr(i, end - i)), false});
            i = end;
        }
    }
    return words;
}

ModuleDefinition DefParser::parse(std::string_view text) {
    static const std::set<std::string> keywords = {
        "NAME", "LIBRARY", "DESCRIPTION", "EXETYPE", "CODE",    "DATA",
        "HEAPSIZE", "STACKSIZE", "SEGMENTS", "EXPORTS", "IMPORTS"};
    size_t start = 0;
    // When no newline is left, end becomes text.size() and start one more than that, which ends
    // the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++line_;
        std::vector<Word> words = splitLine(text.substr(start, end - start));
        start = end + 1;
        if (words.empty()) continue;

        // Quoted text never opens a statement. A bare keyword does so even within EXPORTS, so a
        // line there that begins with Data is a DATA statement and not an export of that name.
        std::string keyword = words[0].quoted ? "" : upper(words[0].text);
        if (keywords.count(keyword)) {
            words.erase(words.begin());
            statement(keyword, std::move(words));
        } else if (section_ == Section::Exports) {
            exportEntry(words);
        } else if (section_ == Section::None) {
            fail("unknown statement '" + words[0].text + "'");
        }
    }
    line_ = 0;
    if (module_.name.empty()) fail("no LIBRARY or NAME statement");
    // LIBRARY with EXETYPE WINDOWS and no DATA line ends as 0x8000 | 0x0300 | 0x0001 = 0x8301.
    module_.flags |= library_ ? kModuleLibrary : 0;
    // A library shares one data segment unless it says otherwise; a task gets its own.
    module_.flags |= data_.value_or(library_ ? kModuleSingleData : kModuleMultipleData);
    assignOrdinals();
    return module_;
}

// A module is either a NAME or a LIBRARY, so the two share a key and the second of them is
// refused, whichever it is.
void DefParser::once(const std::string& keyword) {
    std::string key = keyword == "LIBRARY" ? "NAME" : keyword;
    if (!seen_.insert(key).second) fail(keyword + " given twice");
}

void DefParser::statement(const std::string& keyword, std::vector<Word> args) {
    // Every statement closes the open section. The three section keywords return before once(), so
    // they may be repeated, and EXPORTS may carry an entry on its own line.
    section_ = Section::None;
    if (keyword == "EXPORTS" || keyword == "IMPORTS" || keyword == "SEGMENTS") {
        section_ = keyword == "EXPORTS" ? Section::Exports : Section::Ignored;
        if (section_ == Section::Exports && !args.empty()) exportEntry(args);
        return;
    }
    once(keyword);
    if (keyword == "NAME" || keyword == "LIBRARY") {
        if (args.size() != 1 || args[0].text.empty()) fail(keyword + " needs one module name");
        module_.name = args[0].text;
        library_ = keyword == "LIBRARY";
    } else if (keyword == "DESCRIPTION") {
        if (args.size() != 1 || !args[0].quoted) fail("DESCRIPTION needs one quoted text");
        module_.description = args[0].text;
    } else if (keyword == "EXETYPE") {
        if (args.empty() || upper(args[0].text) != "WINDOWS" || args.size() > 2)
            fail("only EXETYPE WINDOWS [version] is supported");
        module_.flags |= kModuleWinApi;
        if (args.size() == 2) {
            // "3.1" and "3.10" both mean Windows 3.10: the minor part is a decimal fraction.
            const std::string& v = args[1].text;
            size_t dot = v.find('.');
            std::string major = v.substr(0, dot);
            std::string minor = dot == std::string::npos ? "0" : v.substr(dot + 1);
            auto digits = [](const std::string& s) {
                return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c));
                });
            };
            // The length limits keep std::stoi in range, and both parts then fit a byte each.
            if (!digits(major) || !digits(minor) || major.size() > 3 || minor.size() > 2 ||
                std::stoi(major) > 255)
                fail("bad Windows version '" + v + "'");
            // So 3.1 becomes 3.10 and is stored as 3 << 8 | 10 = 0x030A, while 3.01 gives 0x0301.
            if (minor.size() == 1) minor += "0";
            module_.expectedVersion = static_cast<uint16_t>(std::stoi(major) << 8 | std::stoi(minor));
        }
    } else if (keyword == "CODE" || keyword == "DATA") {
        segmentAttributes(keyword, args);
    } else if (keyword == "HEAPSIZE") {
        module_.heapSize = number(args, keyword);
    } else if (keyword == "STACKSIZE") {
        module_.stackSize = number(args, keyword);
    }
}

// The five common attributes are accepted but leave no trace in the module. SINGLE, MULTIPLE and
// NONE are valid only on DATA, where one may be repeated but two different ones clash.
void DefParser::segmentAttributes(const std::string& keyword, const std::vector<Word>& args) {
    static const std::set<std::string> common = {"PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED",
                                                 "DISCARDABLE"};
    static const std::map<std::string, uint16_t> instances = {
        {"SINGLE", kModuleSingleData}, {"MULTIPLE", kModuleMultipleData}, {"NONE", 0}};
    for (const Word& arg : args) {
        std::string attribute = upper(arg.text);
        if (common.count(attribute) && !arg.quoted) continue;
        auto instance = instances.find(attribute);
        if (keyword == "DATA" && instance != instances.end() && !arg.quoted) {
            if (data_ && *data_ != instance->second) fail("DATA gives more than one instance kind");
            data_ = instance->second;
            continue;
        }
        fail("unknown " + keyword + " attribute '" + arg.text + "'");
    }
}

// Takes decimal or 0x hexadecimal, so 0x400 and 1024 are the same. A leading zero alone does not
// mean octal.
uint16_t DefParser::number(const std::vector<Word>& args, const std::string& keyword) const {
    if (args.size() != 1 || args[0].quoted) fail(keyword + " needs one number");
    const std::string& text = args[0].text;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::string_view digits = std::string_view(text).substr(hex ? 2 : 0);
    unsigned long value = 0;
    for (char c : digits) {
        int d = std::isdigit(static_cast<unsigned char>(c))           ? c - '0'
                : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::toupper(c) - 'A' + 10
                                                                      : -1;
        // At most eight digits, up to 99999999 or 0xFFFFFFFF, keep value within 32 bits, so the
        // test against 0xFFFF below sees the true number and not a wrapped one.
        if (d < 0 || digits.size() > 8) fail("bad number '" + text + "'");
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
    }
    if (digits.empty() || value > 0xFFFF) fail(keyword + " " + text + " does not fit 16 bits");
    return static_cast<uint16_t>(value);
}

// Reads a name, then an optional @ with its ordinal, then attributes in any order. The words must
// not be empty, which both callers check. An entry without an ordinal holds 0 until
// assignOrdinals() runs.
void DefParser::exportEntry(const std::vector<Word>& words) {
    ExportDefinition entry;
    entry.line = line_;
    entry.name = words[0].text;
    if (words[0].quoted || !isIdentifier(entry.name))
        fail("export name '" + entry.name + "' is not an identifier");
    size_t i = 1;
    bool numbered = false;
    if (i < words.size() && words[i].text == "=" && !words[i].quoted)
        fail("export '" + entry.name + "': internal names (name=internal) are not supported");
    if (i < words.size() && words[i].text == "@" && !words[i].quoted) {
        if (++i >= words.size()) fail("export '" + entry.name + "': '@' needs an ordinal");
        const std::string& ordinal = words[i].text;
        // Five digits at most, so std::stoi cannot overflow before the range test.
        bool digits = !ordinal.empty() && ordinal.size() <= 5 &&
                      std::all_of(ordinal.begin(), ordinal.end(),
                                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (!digits || std::stoi(ordinal) < 1 || std::stoi(ordinal) > 0xFFFF)
            fail("export '" + entry.name + "': bad ordinal '" + ordinal + "'");
        entry.ordinal = static_cast<uint16_t>(std::stoi(ordinal));
        numbered = true;
        ++i;
    }
    for (; i < words.size(); ++i) {
        std::string attribute = upper(words[i].text);
        if (attribute == "RESIDENTNAME" && !words[i].quoted)
            entry.residentName = true;
        else if (attribute == "NODATA" && !words[i].quoted)
            entry.noData = true;
        else
            fail("export '" + entry.name + "': unknown attribute '" + words[i].text + "'");
    }
    // An export known only by name must keep its name loaded with the module.
    if (!numbered) entry.residentName = true;
    // Names are compared without regard to case, so Foo and FOO clash. Ordinals are compared only
    // if this entry states one, since entries without one all hold 0 and would seem to collide.
    for (const ExportDefinition& other : exports_) {
        if (upper(other.name) == upper(entry.name))
            fail("export '" + entry.name + "' already given on line " + std::to_string(other.line));
        if (numbered && other.ordinal == entry.ordinal)
            fail("ordinal @" + std::to_string(entry.ordinal) + " already used by '" + other.name +
                 "' on line " + std::to_string(other.line));
    }
    // Both vectors must grow together: assignOrdinals() takes index i to mean the same export in
    // each.
    exports_.push_back(entry);
    numbered_.push_back(numbered);
}

// Stated ordinals are reserved first, then the other exports take the lowest free numbers in file
// order. With A, B @1, C @3 and D the reserved set is {1, 3}, so A gets 2 and D gets 4.
void DefParser::assignOrdinals() {
    std::set<uint16_t> used;
    for (size_t i = 0; i < exports_.size(); ++i)
        if (numbered_[i]) used.insert(exports_[i].ordinal);
    // Wider than an ordinal so that it can pass 0xFFFF. At 0x10000 the cast in the loop gives 0,
    // which is never in the set, so the search stops and the check after it reports the shortage.
    uint32_t next = 1;
    for (size_t i = 0; i < exports_.size(); ++i) {
        if (numbered_[i]) continue;
        while (used.count(static_cast<uint16_t>(next))) ++next;
        if (next > 0xFFFF) {
            // Replaces the 0 set by parse(), so that the message names the export's own line.
            line_ = exports_[i].line;
            fail("no free ordinal left for export '" + exports_[i].name + "'");
        }
        exports_[i].ordinal = static_cast<uint16_t>(next);
        used.insert(exports_[i].ordinal);
    }
    // Sorting has to come last, because numbered_ is not reordered along with exports_.
    std::stable_sort(exports_.begin(), exports_.end(),
                     [](const auto& a, const auto& b) { return a.ordinal < b.ordinal; });
    module_.exports = exports_;
}

}  // namespace

// Turns the exception that ends a parse into a returned diagnostic. Exceptions of other types pass
// through to the caller.
Result<ModuleDefinition> parseModuleDefinition(std::string_view text, const std::string& fileName) {
    try {
        return DefParser(fileName).parse(text);
    } catch (const CompileError& error) {
        return error.diagnostic();
    }
}

}  // namespace rc
