#include "bitmap_file.h"

namespace rc {
namespace {

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2;

uint32_t le(std::string_view bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

}  // namespace

std::optional<std::vector<uint8_t>> packedBitmap(std::string_view file, std::string& error) {
    auto refuse = [&](std::string why) {
        error = std::move(why);
        return std::nullopt;
    };
    if (file.size() < kBitmapFileHeaderSize + 4 || file.substr(0, 2) != "BM")
        return refuse("not a bitmap file");
    const size_t info = kBitmapFileHeaderSize;
    uint32_t headerSize = le(file, info, 4);
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize)
        return refuse("unknown bitmap header size " + std::to_string(headerSize));
    if (file.size() < info + headerSize) return refuse("bitmap header is cut short");

    int64_t width, height;
    uint32_t planes, bitCount, compression = kRgb, imageSize = 0, colours, entrySize;
    if (headerSize == kCoreHeaderSize) {
        width = le(file, info + 4, 2);
        height = le(file, info + 6, 2);
        planes = le(file, info + 8, 2);
        bitCount = le(file, info + 10, 2);
        colours = bitCount <= 8 ? 1u << bitCount : 0;
        entrySize = 3;
    } else {
        width = static_cast<int32_t>(le(file, info + 4, 4));
        height = static_cast<int32_t>(le(file, info + 8, 4));
        planes = le(file, info + 12, 2);
        bitCount = le(file, info + 14, 2);
        compression = le(file, info + 16, 4);
        imageSize = le(file, info + 20, 4);
        uint32_t used = le(file, info + 32, 4);
        colours = used != 0 ? used : bitCount <= 8 ? 1u << bitCount : 0;
        entrySize = 4;
        if (bitCount <= 8 && used > (1u << bitCount))
            return refuse("colour table larger than the bit count allows");
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return refuse("unsupported bit count " + std::to_string(bitCount));
    if (planes != 1) return refuse("bitmap has " + std::to_string(planes) + " planes, not 1");
    if (width <= 0 || width > 32767 || height <= 0 || height > 32767)
        return refuse("bitmap size must be 1 to 32767 pixels each way, bottom-up");
    bool rle = (compression == kRle8 && bitCount == 8) || (compression == kRle4 && bitCount == 4);
    if (compression != kRgb && !rle) return refuse("unsupported compression " + std::to_string(compression));

    uint64_t tableEnd = info + headerSize + uint64_t{colours} * entrySize;
    if (tableEnd > file.size()) return refuse("colour table is cut short");
    uint64_t bitsStart = le(file, 10, 4);
    if (bitsStart < tableEnd) return refuse("pixel bits overlap the header");
    uint64_t bitsSize = rle ? imageSize : (uint64_t(width) * bitCount + 31) / 32 * 4 * uint64_t(height);
    if (rle && bitsSize == 0) return refuse("compressed bitmap without an image size");
    if (bitsStart + bitsSize > file.size()) return refuse("pixel bits are cut short");

    // Packed: the bits follow the colour table at once, whatever gap the file had.
    std::vector<uint8_t> dib(file.begin() + info, file.begin() + static_cast<ptrdiff_t>(tableEnd));
    dib.insert(dib.end(), file.begin() + static_cast<ptrdiff_t>(bitsStart),
               file.begin() + static_cast<ptrdiff_t>(bitsStart + bitsSize));
    return dib;
}

}  // namespace rc
