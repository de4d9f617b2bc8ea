// The byte layouts of bitmaps: device-dependent bits and packed DIBs.
#include "gdi/bitmap_bits.h"

#include <cstring>

#include "qm5/bmp.h"

namespace win16::gdi {
namespace {

// Keeps every bitmap well inside memory and its row length inside bmWidthBytes.
constexpr int64_t kMostPixels = 16 << 20;

}  // namespace

bool bitmapSizeAllowed(int32_t width, int32_t height, bool monochrome, std::string* why) {
    // Worked in 64 bits so that width * 3 cannot overflow. Monochrome width 17 gives 32 / 16 * 2 =
    // 4 bytes; colour width 5 gives 16 / 2 * 2 = 16, one of them padding. The limit on row length
    // therefore stops colour bitmaps at a width of 10922.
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
    // Zero filled, so black monochrome pixels and the padding at the end of a row need no write
    // below.
    std::vector<uint8_t> bits(stride * size_t(s.height), 0);
    for (int y = 0; y < s.height; ++y) {
        uint8_t* row = &bits[stride * size_t(y)];
        for (int x = 0; x < s.width; ++x) {
            COLORREF c = s.at(x, y);
            if (s.monochrome) {
                // Pixel 10 lands in byte 1 with mask 0x80 >> 2 = 0x20.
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
                // Offsets only grow in this scan order, so the first missing byte ends the whole
                // job. Pixels already set stay set, and the rest keep their old colours.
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
    std::optional<qm5::bmp::DibHeader> header = qm5::bmp::readDibHeader(dib, why);
    if (!header) return std::nullopt;
    const int64_t width = header->width, height = header->height;
    const unsigned bitCount = header->bitCount, colours = header->colourCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return refuse("unsupported bit count");
    if (header->planes != 1) return refuse("more than one plane");
    if (header->compression != qm5::bmp::kUncompressed) return refuse("compressed bitmaps are not supported");
    if (height <= 0) return refuse("not a bottom-up bitmap");
    if (width > INT16_MAX || height > INT16_MAX) return refuse("too large");
    bool twoColours = bitCount == 1 && colours == 2;
    std::string sizeWhy;
    // Measured as colour because the table has not been read yet, and the colour limits are the
    // tighter ones. This also turns away a zero or negative width, which nothing above does.
    if (!bitmapSizeAllowed(int32_t(width), int32_t(height), false, &sizeWhy)) return refuse("bad size");

    size_t tableStart = header->size;
    size_t bitsStart = tableStart + header->tableBytes();
    size_t stride = qm5::bmp::rowStride(width, bitCount);
    // The order of the two tests matters: with bitsStart past the end, the unsigned subtraction
    // would wrap to a huge number. With 100 bytes left and a stride of 12, 8 whole rows fit, so a
    // height of 9 is refused.
    if (bitsStart > dib.size() || (dib.size() - bitsStart) / stride < size_t(height))
        return refuse("pixel bits cut short");

    // Only indexed bitmaps look their colours up; a deeper one's table is skipped.
    std::vector<COLORREF> table(bitCount <= 8 ? colours : 0);
    for (size_t i = 0; i < table.size(); ++i) {
        size_t at = tableStart + i * header->entrySize;
        table[i] = RGB(dib[at + 2], dib[at + 1], dib[at]);
    }
    // twoColours guards the indexing, as it means the table has exactly two entries. One-bit
    // bitmaps in other colours become colour surfaces.
    bool monochrome = twoColours && ((table[0] == kBlack && table[1] == kWhite) ||
                                     (table[0] == kWhite && table[1] == kBlack));
    Surface s(int16_t(width), int16_t(height), monochrome);
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* line = dib.data() + bitsStart + stride * size_t(row);
        // The first stored row is the bottom one: with height 10, row 0 goes to y 9.
        int y = int(height - 1 - row);
        for (int x = 0; x < width; ++x) {
            COLORREF c;
            if (bitCount == 24) {
                c = RGB(line[x * 3 + 2], line[x * 3 + 1], line[x * 3]);
            } else {
                unsigned perByte = 8 / bitCount;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 reads byte 1 with
                // shift 4, and x = 3 reads the same byte with shift 0.
                unsigned shift = 8 - bitCount * (1 + unsigned(x) % perByte);
                unsigned index = (line[unsigned(x) / perByte] >> shift) & ((1u << bitCount) - 1);
                // An index past a short colour table shows as black.
                c = index < table.size() ? table[index] : kBlack;
            }
            s.set(x, y, c);
        }
    }
    return s;
}

}  // namespace win16::gdi
