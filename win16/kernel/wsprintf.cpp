// wsprintf and wnsprintf: the platform's own formatter, not the C library's.
//
// The difference matters: without the l prefix a number is a 16-bit value (the
// int the caller passed, cut to INT or UINT), with it a 32-bit LONG or DWORD,
// which is what code written for this platform passes. Only the conversions and
// flags the original knew are understood; any other conversion letter is
// written out as it stands.
#include <cstdarg>
#include <cstring>
#include <utility>

#include "win16/windows.h"

namespace {

constexpr size_t kLongestOutput = 1024;

// Characters go to `out` until `room` of them are written; the rest are dropped.
class Output {
public:
    Output(char* out, size_t room) : out_(out), room_(room) {}

    void put(char c) {
        if (length_ < room_) out_[length_++] = c;
    }
    void put(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) put(text[i]);
    }
    void pad(long n, char c) {
        for (; n > 0 && length_ < room_; --n) put(c);
    }
    size_t finish() {
        out_[length_] = '\0';
        return length_;
    }

private:
    char* out_;
    size_t room_;
    size_t length_ = 0;
};

struct Conversion {
    bool left = false;
    bool zeroPad = false;
    bool alternate = false;
    long width = 0;
    long precision = -1;  // none given
    bool isLong = false;
};

long number(const char*& p) {
    long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (n < 100000) n = n * 10 + (*p - '0');
    return n;
}

void justify(Output& out, const Conversion& c, const char* prefix, const char* body, size_t bodyLength,
             long zeros) {
    long length = long(std::strlen(prefix)) + zeros + long(bodyLength);
    long fill = c.width - length;
    if (!c.left && !c.zeroPad) out.pad(fill, ' ');
    out.put(prefix, std::strlen(prefix));
    if (!c.left && c.zeroPad) out.pad(fill, '0');
    out.pad(zeros, '0');
    out.put(body, bodyLength);
    if (c.left) out.pad(fill, ' ');
}

void formatNumber(Output& out, Conversion c, char type, va_list& args) {
    bool isSigned = type == 'd' || type == 'i';
    int arg = va_arg(args, int);
    bool negative = false;
    DWORD magnitude;
    if (isSigned) {
        LONG value = c.isLong ? LONG(arg) : LONG(int16_t(arg));
        negative = value < 0;
        magnitude = negative ? DWORD(0) - DWORD(value) : DWORD(value);
    } else {
        magnitude = c.isLong ? DWORD(arg) : DWORD(WORD(arg));
    }

    const char* digitSet = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    unsigned base = (type == 'x' || type == 'X') ? 16 : 10;
    char digits[16];
    size_t n = 0;
    for (DWORD v = magnitude; v != 0; v /= base) digits[n++] = digitSet[v % base];
    if (n == 0 && c.precision != 0) digits[n++] = '0';
    for (size_t i = 0; i < n / 2; ++i) std::swap(digits[i], digits[n - 1 - i]);

    const char* prefix = negative ? "-" : "";
    if (c.alternate && base == 16) prefix = type == 'X' ? "0X" : "0x";
    // A precision asks for digits, not padding: the 0 flag then gives way, as in C.
    if (c.precision >= 0) c.zeroPad = false;
    long zeros = c.precision > long(n) ? c.precision - long(n) : 0;
    justify(out, c, prefix, digits, n, zeros);
}

size_t format(char* buffer, size_t room, const char* format, va_list& args) {
    Output out(buffer, room);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        ++p;
        Conversion c;
        for (;; ++p) {
            if (*p == '-') c.left = true;
            else if (*p == '0') c.zeroPad = true;
            else if (*p == '#') c.alternate = true;
            else break;
        }
        c.width = number(p);
        if (*p == '.') {
            ++p;
            c.precision = number(p);
        }
        if (*p == 'l') {
            c.isLong = true;
            ++p;
        }
        char type = *p;
        switch (type) {
        case '\0': return out.finish();
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': formatNumber(out, c, type, args); break;
        case 'c': {
            char ch = char(va_arg(args, int));
            c.zeroPad = false;
            justify(out, c, "", &ch, 1, 0);
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text) text = "(null)";
            size_t n = c.precision >= 0 ? strnlen(text, size_t(c.precision)) : std::strlen(text);
            c.zeroPad = false;
            justify(out, c, "", text, n, 0);
            break;
        }
        default: out.put(type); break;
        }
    }
    return out.finish();
}

}  // namespace

extern "C" int wsprintf(LPSTR out, LPCSTR text, ...) {
    if (!out) return 0;
    va_list args;
    va_start(args, text);
    size_t n = format(out, kLongestOutput, text ? text : "", args);
    va_end(args);
    return int(n);
}

extern "C" int wnsprintf(LPSTR out, int size, LPCSTR text, ...) {
    if (!out || size <= 0) return 0;
    va_list args;
    va_start(args, text);
    size_t n = format(out, size_t(size) - 1, text ? text : "", args);
    va_end(args);
    return int(n);
}
