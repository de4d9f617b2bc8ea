#include "qm5/png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

namespace qm5::png {

namespace {

// What libpng's callbacks reach. libpng reports failures by longjmp, so the
// frames it jumps over hold nothing that needs destroying.
struct Writing {
    const Sink* sink;
    bool sinkRefused = false;
    char message[200] = {};
};

void writeToSink(png_structp png, png_bytep bytes, size_t count) {
    auto* writing = static_cast<Writing*>(png_get_io_ptr(png));
    bool taken = false;
    try {
        taken = (*writing->sink)({bytes, count});
    } catch (const std::exception&) {
        // Nothing may unwind through libpng.
    }
    if (!taken) {
        writing->sinkRefused = true;
        png_error(png, "the file could not be written");
    }
}

void flushNothing(png_structp) {}

[[noreturn]] void keepMessage(png_structp png, png_const_charp message) {
    auto* writing = static_cast<Writing*>(png_get_error_ptr(png));
    std::strncpy(writing->message, message, sizeof writing->message - 1);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

bool encode(png_structp png, png_infop info, int width, int height, const uint8_t* rgb, int level) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    if (level == 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    const size_t stride = size_t(width) * 3;
    for (int y = 0; y < height; ++y) png_write_row(png, rgb + size_t(y) * stride);
    png_write_end(png, info);
    return true;
}

// The fast levels are written here rather than through libpng, which deflates
// the rows itself in one stream and takes no deflated data from outside: the
// filtered rows are split into bands of whole rows, each band deflated on its
// own thread into a piece of one zlib stream, pigz's way. Every band but the
// last ends on a sync flush, which ends on a byte boundary, so that the pieces
// join as they are. The up filter reaches back one row only, so a band's first
// row is filtered against the row above it as in a single stream.

// Below this many bytes of rows to a band, starting a thread costs more than
// deflating the band saves.
constexpr size_t kLeastBandBytes = 256 * 1024;
constexpr int kMostBands = 8;
// Rows are filtered into a buffer about this large before deflating them,
// which keeps the filtered copy in the cache.
constexpr size_t kFilterBatchBytes = 64 * 1024;
// No IDAT chunk is longer, so that a reader never needs a large buffer for one.
constexpr size_t kMostChunkBytes = size_t(1) << 20;

constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterUp = 2;

struct Band {
    int firstRow = 0;
    int endRow = 0;
    bool last = false;
    std::vector<uint8_t> deflated;
    uLong adler = adler32(0, nullptr, 0);  // of the filtered rows
    size_t filteredBytes = 0;
    const char* failure = nullptr;  // zlib's word when the band could not be deflated
};

// Points `z`'s output at what is left of `out` past `used` bytes.
void aimOutput(z_stream& z, std::vector<uint8_t>& out, size_t used) {
    z.next_out = out.data() + used;
    z.avail_out = uInt(std::min<size_t>(out.size() - used, UINT32_MAX));
}

size_t outputUsed(const z_stream& z, const std::vector<uint8_t>& out) { return size_t(z.next_out - out.data()); }

// Deflates all of `z`'s input with `flush`, growing `out` as the output needs.
bool pour(z_stream& z, std::vector<uint8_t>& out, int flush) {
    for (;;) {
        if (z.avail_out == 0) {
            const size_t used = outputUsed(z, out);
            if (used == out.size()) out.resize(used + used / 2 + 4096);
            aimOutput(z, out, used);
        }
        const int result = deflate(&z, flush);
        if (result == Z_STREAM_END) return true;
        if (result != Z_OK && result != Z_BUF_ERROR) return false;
        if (z.avail_in == 0 && z.avail_out != 0 && flush != Z_FINISH) return true;
    }
}

// A raw deflate stream, without zlib's header and check, which the file
// carries once for all the bands.
struct RawDeflate {
    z_stream z{};
    bool started;
    explicit RawDeflate(int level) : started(deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_FILTERED) == Z_OK) {}
    RawDeflate(const RawDeflate&) = delete;
    RawDeflate& operator=(const RawDeflate&) = delete;
    ~RawDeflate() {
        if (started) deflateEnd(&z);
    }
};

void deflateBandWithin(const uint8_t* rgb, size_t stride, int level, Band& band) {
    RawDeflate stream(level);
    if (!stream.started) {
        band.failure = "zlib: out of memory";
        return;
    }
    z_stream& z = stream.z;
    const size_t rowBytes = stride + 1;
    const int rows = band.endRow - band.firstRow;
    const int batchRows = std::clamp(int(kFilterBatchBytes / rowBytes), 1, rows);
    std::vector<uint8_t> filtered(size_t(batchRows) * rowBytes);
    // Room for rows that deflate well; pour() makes more for the others, so that
    // the common case touches no pages it does not fill.
    band.deflated.resize(size_t(rows) * rowBytes / 16 + 4096);
    aimOutput(z, band.deflated, 0);
    bool deflated = true;
    for (int y = band.firstRow; deflated && y < band.endRow; y += batchRows) {
        const int batchEnd = std::min(y + batchRows, band.endRow);
        uint8_t* to = filtered.data();
        for (int row = y; row < batchEnd; ++row, to += rowBytes) {
            const uint8_t* pixels = rgb + size_t(row) * stride;
            if (row == 0) {
                to[0] = kFilterNone;
                std::memcpy(to + 1, pixels, stride);
            } else {
                to[0] = kFilterUp;
                const uint8_t* above = pixels - stride;
                for (size_t i = 0; i < stride; ++i) to[1 + i] = uint8_t(pixels[i] - above[i]);
            }
        }
        const size_t count = size_t(to - filtered.data());
        band.adler = adler32_z(band.adler, filtered.data(), count);
        band.filteredBytes += count;
        z.next_in = filtered.data();
        z.avail_in = uInt(count);
        deflated = pour(z, band.deflated, batchEnd == band.endRow ? (band.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
    }
    if (deflated) {
        band.deflated.resize(outputUsed(z, band.deflated));
    } else {
        band.failure = "zlib: the rows could not be deflated";
    }
}

// Nothing may escape a helper thread, where it would end the program.
void deflateBand(const uint8_t* rgb, size_t stride, int level, Band& band) noexcept {
    try {
        deflateBandWithin(rgb, stride, level, band);
    } catch (const std::bad_alloc&) {
        band.failure = "out of memory";
    }
}

std::vector<Band> splitIntoBands(int width, int height) {
    const size_t rowsBytes = (size_t(width) * 3 + 1) * size_t(height);
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const size_t most = size_t(std::min({kMostBands, cores, height}));
    const int count = int(std::clamp<size_t>(rowsBytes / kLeastBandBytes, 1, most));
    std::vector<Band> bands(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        bands[size_t(i)].firstRow = int(int64_t(height) * i / count);
        bands[size_t(i)].endRow = int(int64_t(height) * (i + 1) / count);
    }
    bands.back().last = true;
    return bands;
}

void putBigEndian(uint8_t* to, uint32_t value) {
    to[0] = uint8_t(value >> 24);
    to[1] = uint8_t(value >> 16);
    to[2] = uint8_t(value >> 8);
    to[3] = uint8_t(value);
}

bool give(const Sink& sink, std::span<const uint8_t> bytes) {
    try {
        return sink(bytes);
    } catch (const std::exception&) {
        return false;
    }
}

// One chunk whose data are `pieces` one after the other.
bool writeChunk(const Sink& sink, const char (&type)[5], std::span<const std::span<const uint8_t>> pieces) {
    size_t length = 0;
    for (auto piece : pieces) length += piece.size();
    std::array<uint8_t, 8> head{};
    putBigEndian(head.data(), uint32_t(length));
    std::memcpy(head.data() + 4, type, 4);
    uLong crc = crc32_z(0, head.data() + 4, 4);
    if (!give(sink, head)) return false;
    for (auto piece : pieces) {
        crc = crc32_z(crc, piece.data(), piece.size());
        if (!piece.empty() && !give(sink, piece)) return false;
    }
    std::array<uint8_t, 4> tail{};
    putBigEndian(tail.data(), uint32_t(crc));
    return give(sink, tail);
}

// The zlib stream's pieces cut into IDAT chunks of at most kMostChunkBytes.
bool writeImageData(const Sink& sink, std::span<const std::span<const uint8_t>> stream) {
    std::vector<std::span<const uint8_t>> chunk;
    size_t inChunk = 0;
    for (auto rest : stream) {
        while (!rest.empty()) {
            const size_t take = std::min(rest.size(), kMostChunkBytes - inChunk);
            chunk.push_back(rest.first(take));
            rest = rest.subspan(take);
            inChunk += take;
            if (inChunk == kMostChunkBytes) {
                if (!writeChunk(sink, "IDAT", chunk)) return false;
                chunk.clear();
                inChunk = 0;
            }
        }
    }
    return chunk.empty() || writeChunk(sink, "IDAT", chunk);
}

bool writeInBands(int width, int height, const uint8_t* rgb, int level, const Sink& sink, std::string* why) {
    const size_t stride = size_t(width) * 3;
    std::vector<Band> bands = splitIntoBands(width, height);
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(bands.size());
        for (size_t i = 1; i < bands.size(); ++i) {
            try {
                helpers.emplace_back([&, i] { deflateBand(rgb, stride, level, bands[i]); });
            } catch (const std::system_error&) {
                deflateBand(rgb, stride, level, bands[i]);
            }
        }
        deflateBand(rgb, stride, level, bands[0]);
    }
    uLong adler = adler32(0, nullptr, 0);
    for (const Band& band : bands) {
        if (band.failure) {
            if (why) *why = band.failure;
            return false;
        }
        adler = adler32_combine(adler, band.adler, z_off_t(band.filteredBytes));
    }

    // A 32 KiB window and the level's class, with the check bits that make
    // the two bytes a multiple of 31.
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    std::array<uint8_t, 2> zlibHead{0x78, uint8_t(levelClass << 6)};
    zlibHead[1] |= uint8_t(31 - (zlibHead[0] * 256u + zlibHead[1]) % 31);
    std::array<uint8_t, 4> zlibTail{};
    putBigEndian(zlibTail.data(), uint32_t(adler));
    std::vector<std::span<const uint8_t>> stream{zlibHead};
    for (const Band& band : bands) stream.emplace_back(band.deflated);
    stream.emplace_back(zlibTail);

    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::array<uint8_t, 13> header{};
    putBigEndian(header.data(), uint32_t(width));
    putBigEndian(header.data() + 4, uint32_t(height));
    header[8] = 8;                   // bits a sample
    header[9] = PNG_COLOR_TYPE_RGB;  // then deflate, adaptive filtering, no interlace: all 0
    const std::span<const uint8_t> headerPieces[] = {header};
    return give(sink, kSignature) && writeChunk(sink, "IHDR", headerPieces) && writeImageData(sink, stream) &&
           writeChunk(sink, "IEND", {});
}

}  // namespace

bool writeRgb(int width, int height, std::span<const uint8_t> rgb, int level, const Sink& sink, std::string* why) {
    const bool sidesFit = width >= 1 && width <= kMostSide && height >= 1 && height <= kMostSide;
    if (!sidesFit || rgb.size() / 3 / size_t(width) < size_t(height)) {
        if (why)
            *why = "the pixels do not make a " + std::to_string(width) + " x " + std::to_string(height) +
                   " image of at most " + std::to_string(kMostSide) + " on a side";
        return false;
    }
    if (level >= 1 && level <= kLastFastLevel) return writeInBands(width, height, rgb.data(), level, sink, why);
    Writing writing{&sink};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, keepMessage, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info) {
        png_set_write_fn(png, &writing, writeToSink, flushNothing);
        written = encode(png, info, width, height, rgb.data(), level);
    } else {
        std::strcpy(writing.message, "out of memory");
    }
    png_destroy_write_struct(&png, &info);
    if (!written && !writing.sinkRefused && why) *why = std::string("libpng: ") + writing.message;
    return written;
}

std::vector<uint8_t> encodeRgb(int width, int height, std::span<const uint8_t> rgb, std::string* why, int level) {
    std::vector<uint8_t> out;
    Sink append = [&out](std::span<const uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
    };
    if (!writeRgb(width, height, rgb, level, append, why)) out.clear();
    return out;
}

}  // namespace qm5::png
