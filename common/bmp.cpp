/*
 * Turns bitmap headers and 24-bit pixel rows into bytes and back, with no state kept between
 * calls. Reading goes in layers: decode24 calls readFileHeaders, which checks the signature and
 * hands the bytes after the file header to readDibHeader; a refusal at any layer comes back as an
 * empty optional with its reason. Writing goes the other way, encode24 putting the rows behind
 * what headers24 builds. Multi-byte fields pass through le and putLe, so the result does not
 * depend on the machine's byte order.
 */
#include "qm5/bmp.h"

#include <cstring>

namespace qm5::bmp {
namespace {

constexpr int32_t kPelsPerMetre = 2835;  // 72 dots per inch

// Goes from the highest byte down, so 36 00 00 00 gives 54. It checks no bounds: the caller must
// have made sure that at + size lies within b.
uint32_t le(std::span<const uint8_t> b, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | b[at + size_t(i)];
    return value;
}

void putLe(std::vector<uint8_t>& out, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// T cannot be deduced from the arguments, so each call names it. A null why just drops the reason.
template <typename T>
std::optional<T> refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

}  // namespace

std::optional<DibHeader> readDibHeader(std::span<const uint8_t> dib, std::string* why) {
    if (dib.size() < 4) return refuse<DibHeader>(why, "bitmap header is cut short");
    DibHeader h;
    h.size = le(dib, 0, 4);
    if (h.size != kCoreHeaderSize && h.size < kInfoHeaderSize)
        return refuse<DibHeader>(why, "unknown bitmap header size " + std::to_string(h.size));
    // This makes every fixed offset read below safe to reach: the core form reads up to byte 12,
    // the info form up to byte 36.
    if (dib.size() < h.size) return refuse<DibHeader>(why, "bitmap header is cut short");
    uint32_t used = 0;
    if (h.coreForm()) {
        // Core sides are unsigned 16-bit values, so a core height is never negative and never
        // counts as top-down.
        h.width = int32_t(le(dib, 4, 2));
        h.height = int32_t(le(dib, 6, 2));
        h.planes = uint16_t(le(dib, 8, 2));
        h.bitCount = uint16_t(le(dib, 10, 2));
        h.entrySize = 3;
    } else {
        h.width = int32_t(le(dib, 4, 4));
        h.height = int32_t(le(dib, 8, 4));
        h.planes = uint16_t(le(dib, 12, 2));
        h.bitCount = uint16_t(le(dib, 14, 2));
        h.compression = le(dib, 16, 4);
        h.imageSize = le(dib, 20, 4);
        used = le(dib, 32, 4);
        h.entrySize = 4;
    }
    uint32_t indexable = h.bitCount <= 8 ? 1u << h.bitCount : 0;
    if (indexable != 0 && used > indexable)
        return refuse<DibHeader>(why, "colour table larger than the bit count allows");
    // Deeper bitmaps need no table, yet may carry one for palette devices; its
    // entries still stand between the header and the rows.
    h.colourCount = used != 0 ? used : indexable;
    return h;
}

std::optional<FileHeaders> readFileHeaders(std::span<const uint8_t> file, std::string* why) {
    // The 4 extra bytes are the DIB header's own size field. The length is tested first, so
    // file[0] and file[1] exist when they are read.
    if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M')
        return refuse<FileHeaders>(why, "not a bitmap file");
    std::optional<DibHeader> dib = readDibHeader(file.subspan(kFileHeaderSize), why);
    if (!dib) return std::nullopt;
    return FileHeaders{le(file, 2, 4), le(file, 10, 4), *dib};
}

std::vector<uint8_t> headers24(int width, int height) {
    const uint32_t headerBytes = kFileHeaderSize + kInfoHeaderSize;
    const uint32_t pixelBytes = uint32_t(rowStride(width, 24) * size_t(height));
    std::vector<uint8_t> out;
    out.reserve(headerBytes);
    out.push_back('B');
    out.push_back('M');
    putLe(out, headerBytes + pixelBytes, 4);
    putLe(out, 0, 4);  // reserved
    putLe(out, headerBytes, 4);
    putLe(out, kInfoHeaderSize, 4);
    putLe(out, uint32_t(width), 4);
    putLe(out, uint32_t(height), 4);  // positive: bottom-up
    putLe(out, 1, 2);                 // planes
    putLe(out, 24, 2);
    putLe(out, kUncompressed, 4);
    putLe(out, pixelBytes, 4);
    putLe(out, kPelsPerMetre, 4);
    putLe(out, kPelsPerMetre, 4);
    putLe(out, 0, 4);  // no colour table
    putLe(out, 0, 4);
    return out;
}

// The length of rows is not checked against the sizes in the header, so the caller must pass
// exactly stride times height bytes; a width of 5 needs 16 a row.
std::vector<uint8_t> encode24(int width, int height, std::span<const uint8_t> rows) {
    std::vector<uint8_t> out = headers24(width, height);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

std::optional<Image24> decode24(std::span<const uint8_t> file, int largestSide, std::string* why) {
    std::optional<FileHeaders> headers = readFileHeaders(file, why);
    if (!headers) return std::nullopt;
    const DibHeader& h = headers->dib;
    if (h.size != kCoreHeaderSize && h.size != kInfoHeaderSize)
        return refuse<Image24>(why, "header of " + std::to_string(h.size) + " bytes (only 12 and 40 are read)");
    if (h.bitCount != 24) return refuse<Image24>(why, std::to_string(h.bitCount) + " bits per pixel (only 24 are read)");
    if (h.planes != 1 || h.compression != kUncompressed) return refuse<Image24>(why, "compressed or multi-plane bitmap");
    // In 64 bits even the most negative height can be negated without overflow.
    int64_t rows = h.rows();
    if (h.width < 1 || rows < 1 || h.width > largestSide || rows > largestSide)
        return refuse<Image24>(why, "image size " + std::to_string(h.width) + " x " + std::to_string(rows) +
                                        " is out of range (1 to " + std::to_string(largestSide) + ")");
    size_t stride = rowStride(h.width, 24);
    // The order matters: bitsAt is known to lie within the file before it is subtracted. Dividing
    // by the stride counts the whole rows present: a 2 x 2 file of 70 bytes with rows at 54 has 16
    // / 8 = 2.
    if (headers->bitsAt < headers->tableAt() || headers->bitsAt > file.size() ||
        (file.size() - headers->bitsAt) / stride < size_t(rows))
        return refuse<Image24>(why, "pixel rows cut short or misplaced");

    Image24 image{h.width, int(rows), Bytes(stride * size_t(rows))};
    for (size_t k = size_t(rows); k-- > 0;) {
        // A top-down file is mirrored into bottom-up order: of 3 rows, k = 2 takes file row 0.
        size_t fileRow = h.topDown() ? size_t(rows) - 1 - k : k;
        std::memcpy(&image.rows[k * stride], &file[headers->bitsAt + fileRow * stride], stride);
    }
    return image;
}

}  // namespace qm5::bmp
