// The byte layouts of bitmaps: device-dependent bits and packed DIBs.
#include "gdi/bitmap_bits.h"

#include <cstring>

namespace win16::gdi {
namespace {

// Keeps every bitmap well inside memory and its row length inside bmWidthBytes.
constexpr int64_t kMostPixels = 16 << 20;

uint32_t le(std::span<const uint8_t> b, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | b[at + size_t(i)];
    return value;
}

}  // namespace

bool bitmapSizeAllowed(int32_t width, int32_t height, bool monochrome, std::string* why) {
    int64_t rowBytes = monochrome ? (int64_t(width) + 15) / 16 * 2 : (int64_t(width) * 3 + 1) / 2 * 2;
    const char* reason = nullptr;
    if (width <= 0 || height <= 0) reason = "width and height must be positive";
    else if (rowBytes > INT16_MAX) reason = "rows too long";
    else if (int64_t(width) * height > kMostPixels) reason = "too many pixels";
    if (reason && why) *why = reason;
    return reason == nullptr;
}

std::vector<uint8_t> packBits(const Surface& s) {
    size_t stride = size_t(s.widthBytes());
    std::vector<uint8_t> bits(stride * size_t(s.height), 0);
    for (int y = 0; y < s.height; ++y) {
        uint8_t* row = &bits[stride * size_t(y)];
        for (int x = 0; x < s.width; ++x) {
            COLORREF c = s.at(x, y);
            if (s.monochrome) {
                if (c == kWhite) row[x / 8] |= uint8_t(0x80 >> (x % 8));
            } else {
                row[x * 3] = GetBValue(c);
                row[x * 3 + 1] = GetGValue(c);
                row[x * 3 + 2] = GetRValue(c);
            }
        }
    }
    return bits;
}

void unpackBits(Surface& s, std::span<const uint8_t> bits) {
    size_t stride = size_t(s.widthBytes());
    for (int y = 0; y < s.height; ++y) {
        size_t start = stride * size_t(y);
        for (int x = 0; x < s.width; ++x) {
            if (s.monochrome) {
                size_t at = start + size_t(x / 8);
                if (at >= bits.size()) return;
                s.set(x, y, bits[at] & (0x80 >> (x % 8)) ? kWhite : kBlack);
            } else {
                size_t at = start + size_t(x) * 3;
                if (at + 3 > bits.size()) return;
                s.set(x, y, RGB(bits[at + 2], bits[at + 1], bits[at]));
            }
        }
    }
}

std::optional<Surface> decodeDib(std::span<const uint8_t> dib, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<Surface> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (dib.size() < 12) return refuse("shorter than a bitmap header");
    uint32_t headerSize = le(dib, 0, 4);
    int64_t width, height;
    uint32_t planes, bitCount, compression = 0, colours;
    size_t entrySize;
    if (headerSize == 12) {
        width = le(dib, 4, 2);
        height = le(dib, 6, 2);
        planes = le(dib, 8, 2);
        bitCount = le(dib, 10, 2);
        colours = bitCount <= 8 ? 1u << bitCount : 0;
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= dib.size()) {
        width = int32_t(le(dib, 4, 4));
        height = int32_t(le(dib, 8, 4));
        planes = le(dib, 12, 2);
        bitCount = le(dib, 14, 2);
        compression = le(dib, 16, 4);
        uint32_t used = le(dib, 32, 4);
        if (bitCount <= 8 && used > (1u << bitCount)) return refuse("colour table too large");
        colours = bitCount <= 8 ? (used ? used : 1u << bitCount) : 0;
        entrySize = 4;
    } else {
        return refuse("unknown or cut header");
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return refuse("unsupported bit count");
    if (planes != 1) return refuse("more than one plane");
    if (compression != 0) return refuse("compressed bitmaps are not supported");
    if (height <= 0) return refuse("not a bottom-up bitmap");
    if (width > INT16_MAX || height > INT16_MAX) return refuse("too large");
    bool twoColours = bitCount == 1 && colours == 2;
    std::string sizeWhy;
    if (!bitmapSizeAllowed(int32_t(width), int32_t(height), false, &sizeWhy)) return refuse("bad size");

    size_t tableStart = headerSize;
    size_t bitsStart = tableStart + size_t(colours) * entrySize;
    size_t stride = (size_t(width) * bitCount + 31) / 32 * 4;
    if (bitsStart > dib.size() || (dib.size() - bitsStart) / stride < size_t(height))
        return refuse("pixel bits cut short");

    std::vector<COLORREF> table(colours);
    for (size_t i = 0; i < colours; ++i) {
        size_t at = tableStart + i * entrySize;
        table[i] = RGB(dib[at + 2], dib[at + 1], dib[at]);
    }
    bool monochrome = twoColours && ((table[0] == kBlack && table[1] == kWhite) ||
                                     (table[0] == kWhite && table[1] == kBlack));
    Surface s(int16_t(width), int16_t(height), monochrome);
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* line = dib.data() + bitsStart + stride * size_t(row);
        int y = int(height - 1 - row);
        for (int x = 0; x < width; ++x) {
            COLORREF c;
            if (bitCount == 24) {
                c = RGB(line[x * 3 + 2], line[x * 3 + 1], line[x * 3]);
            } else {
                unsigned perByte = 8 / bitCount;
                unsigned shift = 8 - bitCount * (1 + unsigned(x) % perByte);
                unsigned index = (line[unsigned(x) / perByte] >> shift) & ((1u << bitCount) - 1);
                // An index past a short colour table shows as black.
                c = index < colours ? table[index] : kBlack;
            }
            s.set(x, y, c);
        }
    }
    return s;
}

}  // namespace win16::gdi
