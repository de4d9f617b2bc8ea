// Command words: the one place that decides where a word starts and ends.
#include "mmsystem/command_words.h"

#include <algorithm>

#include "win16/mci_driver.h"
#include "win16/mmsystem.h"

namespace win16::mci {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Folds ASCII letters only and ignores the locale; other bytes pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

// On an error, words still holds those completed before the open quote.
DWORD splitWords(std::string_view text, std::vector<std::string>& words) {
    words.clear();
    size_t at = 0;
    while (at < text.size()) {
        if (isBlank(text[at])) {
            ++at;
            continue;
        }
        std::string word;
        bool quoted = false;
        for (; at < text.size() && (quoted || !isBlank(text[at])); ++at) {
            // A quote toggles grouping anywhere in a word, not just at its ends: a"b c"d becomes
            // the single word ab cd. Pushing even an empty word is what keeps "" as an argument.
            if (text[at] == '"')
                quoted = !quoted;
            else
                word += text[at];
        }
        if (quoted) return MCIERR_NO_CLOSING_QUOTE;
        words.push_back(std::move(word));
    }
    return 0;
}

std::string lowerCase(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

// Sizes are compared first because std::equal takes its length from a alone and would otherwise
// read past a shorter b.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// A null keyword matches nothing.
bool isKeyword(const std::string& word, const char* keyword) {
    return keyword && sameName(word, keyword);
}

}  // namespace win16::mci
