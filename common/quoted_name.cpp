#include "qm5/quoted_name.h"

#include <cstdint>

namespace qm5 {

namespace {

// The length of the UTF-8 sequence of a printable character at `at`, or 0
// for a control character (C0, DEL, C1) or a byte that starts no valid sequence.
size_t printableAt(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : uint8_t(0); };
    auto continuation = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
    uint8_t lead = byte(at);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    if (lead >= 0xC2 && lead <= 0xDF && continuation(at + 1)) {
        uint32_t point = uint32_t(lead & 0x1F) << 6 | (byte(at + 1) & 0x3F);
        return point >= 0xA0 ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF && continuation(at + 1) && continuation(at + 2)) {
        uint32_t point = uint32_t(lead & 0x0F) << 12 | uint32_t(byte(at + 1) & 0x3F) << 6 | (byte(at + 2) & 0x3F);
        bool surrogate = point >= 0xD800 && point <= 0xDFFF;
        return point >= 0x800 && !surrogate ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continuation(at + 1) && continuation(at + 2) && continuation(at + 3)) {
        uint32_t point = uint32_t(lead & 0x07) << 18 | uint32_t(byte(at + 1) & 0x3F) << 12 |
                         uint32_t(byte(at + 2) & 0x3F) << 6 | (byte(at + 3) & 0x3F);
        return point >= 0x10000 && point <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

// scheme://user:password@host... with the user and the password as ***.
std::string withoutCredentials(std::string_view name) {
    size_t scheme = name.find("://");
    if (scheme == std::string_view::npos) return std::string(name);
    size_t authority = scheme + 3;
    size_t end = name.find_first_of("/?#", authority);
    std::string_view host = name.substr(authority, end == std::string_view::npos ? end : end - authority);
    size_t at = host.rfind('@');
    if (at == std::string_view::npos) return std::string(name);
    return std::string(name.substr(0, authority)) + "***" + std::string(name.substr(authority + at));
}

}  // namespace

std::string quotedName(std::string_view name) {
    std::string shown = withoutCredentials(name);
    bool plain = !shown.empty();
    for (size_t i = 0; plain && i < shown.size();) {
        size_t length = printableAt(shown, i);
        plain = length > 0;
        i += length;
    }
    return plain ? shown : inQuotes(name);
}

std::string inQuotes(std::string_view name) {
    std::string shown = withoutCredentials(name);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (size_t i = 0; i < shown.size();) {
        if (size_t length = printableAt(shown, i)) {
            if (shown[i] == '"' || shown[i] == '\\') quoted += '\\';
            quoted.append(shown, i, length);
            i += length;
            continue;
        }
        uint8_t byte = uint8_t(shown[i++]);
        switch (byte) {
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            quoted += "\\x";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 15];
        }
    }
    return quoted + "\"";
}

}  // namespace qm5
