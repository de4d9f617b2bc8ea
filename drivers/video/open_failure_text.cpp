#include "video/open_failure_text.h"

#include <string_view>
#include <vector>

#include "drivers/source_text.h"
#include "qm5/quoted_name.h"

namespace drivers::video {
namespace {

// Room for the name and for the reason, so that both show in the module's
// box after its message, and the whole stays within kOpenFailureTextMost.
constexpr size_t kNameMost = 96;
constexpr size_t kReasonMost = 120;
constexpr std::string_view kOpening = "Cannot open ";
constexpr std::string_view kCut = "...";
static_assert(kOpening.size() + kNameMost + 2 + kReasonMost <= kOpenFailureTextMost);

// Where each piece that must stay whole starts: a UTF-8 character, or an
// escape of a quoted name (\n, \", \xNN).
std::vector<size_t> pieceStarts(std::string_view text) {
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
        starts.push_back(at);
        size_t length = 1;
        if (text[at] == '\\' && at + 1 < text.size()) length = text[at + 1] == 'x' ? 4 : 2;
        else if ((uint8_t(text[at]) & 0xC0) == 0xC0)
            while (at + length < text.size() && (uint8_t(text[at + length]) & 0xC0) == 0x80) ++length;
        at += length;
    }
    starts.push_back(text.size());
    return starts;
}

// The longest start of `text`, up to `room` bytes, that ends between pieces.
size_t wholeUpTo(const std::vector<size_t>& starts, size_t room) {
    size_t end = 0;
    for (size_t start : starts)
        if (start <= room) end = start;
    return end;
}

std::string shortenedInTheMiddle(std::string_view name) {
    if (name.size() <= kNameMost) return std::string(name);
    const std::vector<size_t> starts = pieceStarts(name);
    size_t room = kNameMost - kCut.size();
    // A third for the start (the folders), the rest for the end (the file's name).
    size_t head = wholeUpTo(starts, room / 3);
    size_t tail = name.size();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        if (name.size() - *it <= room - head) tail = *it;
    return std::string(name.substr(0, head)) + std::string(kCut) + std::string(name.substr(tail));
}

std::string cutAtItsEnd(std::string_view reason) {
    if (reason.size() <= kReasonMost) return std::string(reason);
    size_t kept = wholeUpTo(pieceStarts(reason), kReasonMost - kCut.size());
    return std::string(reason.substr(0, kept)) + std::string(kCut);
}

}  // namespace

std::string openFailureText(const std::string& source, const std::string& why) {
    const SourceText named = classifySourceText(source);
    for (const std::string& candidate : {source, named.path}) {
        if (candidate.empty()) continue;
        const std::string name = qm5::quotedName(candidate);
        if (why.size() > name.size() + 2 && why.compare(0, name.size(), name) == 0 &&
            why.compare(name.size(), 2, ": ") == 0)
            return std::string(kOpening) + shortenedInTheMiddle(name) + ": " +
                   cutAtItsEnd(std::string_view(why).substr(name.size() + 2));
    }
    // A reason that names no source of its own: the source, then the reason.
    return std::string(kOpening) + shortenedInTheMiddle(qm5::quotedName(source)) + ": " + cutAtItsEnd(why);
}

}  // namespace drivers::video
