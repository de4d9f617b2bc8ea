// Windows bitmap files and packed DIBs, as every part of the platform, the
// drivers, the host and the tools read and write them. The module keeps its
// own reader: it is what its tests check.
//
// A DIB begins with its header, in one of two forms told apart by the header's
// own size: the 12-byte core form or the info form of 40 bytes (later versions
// extend the info form and begin the same). The colour table follows, 3 bytes
// an entry after a core header and 4 after an info header, then the pixel rows,
// each padded to a multiple of 4 bytes, the bottom row first unless an info
// header's height is negative. A file puts a 14-byte file header before it,
// whose bfOffBits says where the pixel rows begin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qm5/zeroed_bytes.h"

namespace qm5::bmp {

inline constexpr size_t kFileHeaderSize = 14;
inline constexpr uint32_t kCoreHeaderSize = 12;
inline constexpr uint32_t kInfoHeaderSize = 40;
inline constexpr uint32_t kUncompressed = 0;  // BI_RGB

// Bytes of one pixel row: `bitCount` bits a pixel, padded to 4 bytes.
inline size_t rowStride(int64_t width, unsigned bitCount) { return size_t((width * bitCount + 31) / 32 * 4); }

// What a DIB header says about reading what follows it.
struct DibHeader {
    uint32_t size = 0;     // 12, or 40 and more
    int32_t width = 0;
    int32_t height = 0;    // negative: top-down (the info form only)
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = kUncompressed;
    uint32_t imageSize = 0;   // biSizeImage; 0 in the core form
    uint32_t colourCount = 0; // biClrUsed, or 2, 16, 256 by the bit count when it is 0
    size_t entrySize = 0;     // 3 or 4

    bool coreForm() const { return size == kCoreHeaderSize; }
    bool topDown() const { return height < 0; }
    int64_t rows() const { return height < 0 ? -int64_t(height) : height; }
    size_t tableBytes() const { return size_t(colourCount) * entrySize; }
};

// The header at the start of `dib`. Nothing, with the reason, for a size of
// neither form, a header cut short, or a colour table larger than the bit count
// can index.
std::optional<DibHeader> readDibHeader(std::span<const uint8_t> dib, std::string* why);

// A bitmap file's headers.
struct FileHeaders {
    uint32_t fileSize = 0;  // bfSize, as the file claims it
    uint32_t bitsAt = 0;    // bfOffBits
    DibHeader dib;

    size_t tableAt() const { return kFileHeaderSize + dib.size; }
};

// The signature "BM", the file header and the DIB header behind it.
std::optional<FileHeaders> readFileHeaders(std::span<const uint8_t> file, std::string* why);

// The 54 bytes before the rows of a 24-bit bottom-up file with an info header:
// uncompressed, no colour table, 72 dots per inch.
std::vector<uint8_t> headers24(int width, int height);

// A whole 24-bit file around `rows`: bottom-up B, G, R rows padded to 4 bytes.
std::vector<uint8_t> encode24(int width, int height, std::span<const uint8_t> rows);

// A 24-bit image as encode24 takes it: bottom-up B, G, R rows padded to 4 bytes.
struct Image24 {
    int width = 0;
    int height = 0;
    Bytes rows;
};

// A 24-bit file with a core or a 40-byte info header, bottom-up or top-down,
// uncompressed, whose sides are 1 to `largestSide`; its rows are taken from
// where bfOffBits says. Nothing, with the reason, for anything else.
std::optional<Image24> decode24(std::span<const uint8_t> file, int largestSide, std::string* why);

}  // namespace qm5::bmp
