/*
 * Splits a file name pattern into the text before and after its number, then joins the two around
 * each number asked for. parse moves its write target from one part to the other when it meets the
 * number, and nameFor relies on that split.
 */
#include "numbered_names.h"

#include <cctype>
#include <cstdio>

namespace qm5host {

std::optional<NumberedNames> NumberedNames::parse(const std::string& text, std::string* why) {
    NumberedNames names;
    std::string* part = &names.before_;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            *part += text[at];
            continue;
        }
        // Three characters hold the longest form, 0Nd. After a final % this is empty, and the name
        // is refused.
        const std::string rest = text.substr(at + 1, 3);
        if (!rest.empty() && rest[0] == '%') {
            *part += '%';
            ++at;
            continue;
        }
        int width = -1;
        size_t length = 0;
        if (!rest.empty() && rest[0] == 'd') width = 0, length = 1;
        else if (rest.size() == 3 && rest[0] == '0' && rest[1] >= '1' && rest[1] <= '9' && rest[2] == 'd')
            width = rest[1] - '0', length = 3;
        if (width < 0) {
            // What was written, up to the letter that would end a conversion.
            size_t end = at + 1;
            while (end < text.size() && end < at + 4 && !std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
            const std::string written = text.substr(at, end + 1 - at);
            *why = "\"" + text + "\": " + written +
                   " is not a number; write the number %d or %0Nd (N from 1 to 9), and a percent sign %%";
            return std::nullopt;
        }
        if (names.numbered_) {
            *why = "\"" + text + "\" holds more than one number; a file name takes one %d or %0Nd";
            return std::nullopt;
        }
        names.numbered_ = true;
        names.width_ = width;
        part = &names.after_;
        // The loop's own ++at passes the %, so for %03d this adds 3 and stops on the d.
        at += length;
    }
    return names;
}

std::filesystem::path NumberedNames::nameFor(long number) const {
    if (!numbered_) return before_;
    char digits[32];
    // Width 3 turns 7 into 007 and leaves 1234 whole; width 0 pads nothing.
    std::snprintf(digits, sizeof digits, "%0*ld", width_, number);
    return before_ + digits + after_;
}

}  // namespace qm5host
