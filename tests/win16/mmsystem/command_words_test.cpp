/*
 * Checks how MCI command text is split into words and how keywords are compared. splitWords
 * returns 0 or an MCI error code and hands the words back through its second argument.
 */
#include <gtest/gtest.h>

#include "mmsystem/command_words.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"

namespace {

using win16::mci::splitWords;

// Quotes group blanks without ending a word, so a"b c"d gives the one word "ab cd", and "" gives
// an empty word rather than none.
TEST(SplitWords, BlanksAndQuotes) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"where q video", {"where", "q", "video"}},
        {"  Open   vorqm5\tAlias  VorrelQM5  ", {"Open", "vorqm5", "Alias", "VorrelQM5"}},
        {"save q \"C:\\my files\\frame 1.bmp\"", {"save", "q", "C:\\my files\\frame 1.bmp"}},
        {"save q \"\" x", {"save", "q", "", "x"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"open\"", {"open"}},
    };
    for (const Case& c : cases) {
        // The sentinel must be gone afterwards: splitWords replaces the old contents, even for
        // empty text.
        std::vector<std::string> words{"sentinel"};
        EXPECT_EQ(splitWords(c.text, words), 0u) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
    }
}

TEST(SplitWords, RefusesAnOpenQuote) {
    std::vector<std::string> words;
    EXPECT_EQ(splitWords("save q \"frame.bmp", words), DWORD(MCIERR_NO_CLOSING_QUOTE));
}

TEST(IsKeyword, IgnoresCaseOnly) {
    EXPECT_TRUE(win16::mci::isKeyword("ALIAS", "alias"));
    EXPECT_TRUE(win16::mci::isKeyword("Alias", "aLIAS"));
    EXPECT_FALSE(win16::mci::isKeyword("aliases", "alias"));
    EXPECT_FALSE(win16::mci::isKeyword("", "alias"));
    // A null word is allowed and matches nothing.
    EXPECT_FALSE(win16::mci::isKeyword("alias", nullptr));
}

}  // namespace
