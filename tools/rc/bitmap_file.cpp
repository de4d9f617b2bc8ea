/*
 * Checks a bitmap file against its own headers and copies out its header, colour table and pixel
 * bits as one block. Each refusal puts a reason in the caller's string and returns nothing. The
 * header fields are checked before the ranges worked out from them, so the two copies at the end
 * rest on offsets already compared with the file size.
 */
#include "bitmap_file.h"

#include <span>

#include "qm5/bmp.h"

namespace rc {
namespace {

constexpr uint32_t kRle8 = 1, kRle4 = 2;

}  // namespace

std::optional<std::vector<uint8_t>> packedBitmap(std::string_view file, std::string& error) {
    auto refuse = [&](std::string why) {
        error = std::move(why);
        return std::nullopt;
    };
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    std::optional<qm5::bmp::FileHeaders> headers = qm5::bmp::readFileHeaders(bytes, &error);
    if (!headers) return std::nullopt;
    const qm5::bmp::DibHeader& h = headers->dib;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
        return refuse("unsupported bit count " + std::to_string(h.bitCount));
    if (h.planes != 1) return refuse("bitmap has " + std::to_string(h.planes) + " planes, not 1");
    if (h.width <= 0 || h.width > 32767 || h.height <= 0 || h.height > 32767)
        return refuse("bitmap size must be 1 to 32767 pixels each way, bottom-up");
    // Each run-length coding goes with one depth only, 1 with 8 bits a pixel and 2 with 4; another
    // pairing is refused below as unsupported compression.
    bool rle = (h.compression == kRle8 && h.bitCount == 8) || (h.compression == kRle4 && h.bitCount == 4);
    if (h.compression != qm5::bmp::kUncompressed && !rle)
        return refuse("unsupported compression " + std::to_string(h.compression));

    uint64_t tableEnd = headers->tableAt() + h.tableBytes();
    if (tableEnd > file.size()) return refuse("colour table is cut short");
    uint64_t bitsStart = headers->bitsAt;
    if (bitsStart < tableEnd) return refuse("pixel bits overlap the header");
    // An uncompressed image's size follows from its dimensions. A run-length coded one is known
    // only from imageSize, so a zero there is refused.
    uint64_t bitsSize = rle ? h.imageSize : qm5::bmp::rowStride(h.width, h.bitCount) * uint64_t(h.height);
    if (rle && bitsSize == 0) return refuse("compressed bitmap without an image size");
    if (bitsStart + bitsSize > file.size()) return refuse("pixel bits are cut short");

    // Packed: the bits follow the colour table at once, whatever gap the file had.
    std::vector<uint8_t> dib(bytes.begin() + qm5::bmp::kFileHeaderSize, bytes.begin() + static_cast<ptrdiff_t>(tableEnd));
    dib.insert(dib.end(), bytes.begin() + static_cast<ptrdiff_t>(bitsStart),
               bytes.begin() + static_cast<ptrdiff_t>(bitsStart + bitsSize));
    return dib;
}

}  // namespace rc
