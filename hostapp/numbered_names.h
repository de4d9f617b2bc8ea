// The files a series of acquisitions writes (qm5host acquire --count): one
// name, or a pattern that each acquisition's number, counted from 1, completes.
// A pattern holds exactly one number, written %d or %0Nd (N from 1 to 9: at
// least N digits, zeros in front), and %% for a percent sign; any other % is
// refused, so that a name never means something else than it says. A name
// without a % is the one file it names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qm5host {

class NumberedNames {
public:
    // Nothing, with the reason in `why`, for a % that is neither a number nor %%.
    static std::optional<NumberedNames> parse(const std::string& text, std::string* why);

    bool numbered() const { return numbered_; }
    // The file of acquisition `number`; the one name when it holds no number.
    std::filesystem::path nameFor(long number) const;

private:
    std::string before_, after_;  // around the number, each %% already a %
    int width_ = 0;
    bool numbered_ = false;
};

}  // namespace qm5host
