// Bitmap files of chosen shapes for the acquisition tests, including those a
// public corpus lacks: core headers, truncated files, odd widths, gaps before
// the pixels, wide and top-down frames. The pixels follow a formula of their
// position, so a test can say which bytes any image row must hold.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct BitmapShape {
    uint32_t headerSize = 40;  // 12 writes the core form; other sizes pad the info form with zeros
    int32_t width = 4;
    int32_t height = 3;  // negative: top-down, the first row in the file is the top row
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    uint32_t tableBytes = 0;  // colour table bytes written (4 per entry after an info header)
    uint32_t gapBytes = 0;    // bytes between the table and the pixels
    std::optional<uint32_t> offBits;  // the file header's bfOffBits; by default where the pixels start
    int32_t rowsWritten = -1;         // rows of pixels in the file; -1 all of them
};

// A width of 0 or less has no pixels to write.
inline uint32_t strideOf(const BitmapShape& shape) {
    if (shape.width <= 0) return 0;
    return ((uint32_t(shape.bitCount) * uint32_t(shape.width) + 31) & ~31u) / 8;
}

// The bytes of image row `y` (0 at the top) as the file stores them: blue, green,
// red per pixel, then zero padding to the stride. Rows of other depths hold the
// same bytes, as many as fit.
inline std::vector<uint8_t> imageRow(const BitmapShape& shape, int32_t y) {
    std::vector<uint8_t> row(strideOf(shape), 0);
    for (size_t i = 0; i < row.size() && i < size_t(shape.width) * 3; ++i) {
        const int32_t x = int32_t(i / 3);
        const uint8_t samples[3] = {uint8_t(x * 7 + y * 3), uint8_t(x + y * 11 + 0x40), uint8_t((x ^ y) + 0x80)};
        row[i] = samples[i % 3];
    }
    return row;
}

inline std::vector<uint8_t> buildBitmap(const BitmapShape& shape) {
    std::vector<uint8_t> file;
    auto put16 = [&](uint32_t v) {
        file.push_back(uint8_t(v));
        file.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const int32_t rows = shape.height < 0 ? -shape.height : shape.height;
    const uint32_t pixelsAt = 14 + shape.headerSize + shape.tableBytes + shape.gapBytes;
    const uint32_t stride = strideOf(shape);

    put16(0x4D42);
    put32(pixelsAt + stride * uint32_t(rows));
    put32(0);
    put32(shape.offBits.value_or(pixelsAt));

    put32(shape.headerSize);
    if (shape.headerSize == 12) {
        put16(uint32_t(shape.width));
        put16(uint32_t(shape.height));
        put16(1);
        put16(shape.bitCount);
    } else {
        put32(uint32_t(shape.width));
        put32(uint32_t(shape.height));
        put16(1);
        put16(shape.bitCount);
        put32(shape.compression);
        put32(stride * uint32_t(rows));
        put32(2835);
        put32(2835);
        put32(shape.clrUsed);
        put32(0);
        file.resize(14 + shape.headerSize, 0);
    }
    for (uint32_t i = 0; i < shape.tableBytes; ++i) file.push_back(uint8_t(0xC0 + i));
    file.resize(file.size() + shape.gapBytes, 0xEE);

    const int32_t written = shape.rowsWritten < 0 ? rows : shape.rowsWritten;
    for (int32_t i = 0; i < written; ++i) {
        const int32_t y = shape.height < 0 ? i : rows - 1 - i;
        const std::vector<uint8_t> row = imageRow(shape, y);
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}
