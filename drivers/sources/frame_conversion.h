// A decoded picture of any size and pixel format, scaled into the rows of a
// 24-bit DIB (frame_source.h) by libswscale.
//
// libswscale's vector code converts whole blocks of pixels at a time and so
// may write past the end of a row, and of the last row, by up to a block. It
// therefore writes into a picture of its own with that much room around it,
// which is then copied row by row, bottom row first, into the rows, turned on
// the way as the stream says; unless the picture fills the rows as it is and
// the scaler was seen to keep within its rows, when it writes the rows itself.
#pragma once

#include <cstdint>
#include <span>

#include "sources/picture_turn.h"

struct AVFrame;
struct SwsContext;

namespace drivers::sources {

// Rows of width x height pixels, the picture scaled into the rectangle at
// (x, y), rows counted from the top, of pictureWidth x pictureHeight, turned
// by `turn` (so scaled first to pictureHeight x pictureWidth when the turn
// transposes it); black around it.
struct FramePlacement {
    int width = 0, height = 0;
    int x = 0, y = 0, pictureWidth = 0, pictureHeight = 0;
    PictureTurn turn{};
};

// What the rows are for: a frame to show and save, the same bytes on every
// machine, or a window's smaller preview of one, averaged by libswscale's
// fastest area filter straight from the decoded picture.
enum class ConversionUse { Frame, Preview };

class FrameConversion {
public:
    // A lossy source is converted with libswscale's fast rounding and chroma,
    // whose error its codec's own dwarfs. Throws std::bad_alloc without memory.
    FrameConversion(const FramePlacement& placement, bool lossySource, ConversionUse use = ConversionUse::Frame);
    // `placement` made width x height: the picture and its place scaled alike.
    static FramePlacement scaled(const FramePlacement& placement, int width, int height);
    ~FrameConversion();
    FrameConversion(const FrameConversion&) = delete;
    FrameConversion& operator=(const FrameConversion&) = delete;

    const FramePlacement& placement() const { return placement_; }
    // Bytes of the rows convert() writes.
    size_t rowsBytes() const;

    // `frame`, whatever its size, into the first rowsBytes() of `rows`. False,
    // with the rows black, for rows too short or a picture libswscale cannot
    // read. Throws std::bad_alloc without memory.
    bool convert(const AVFrame* frame, std::span<uint8_t> rows);

private:
    bool prepareScaler(const AVFrame* frame);
    // The first of a preview's two passes, for a 4:2:0 `frame`.
    bool prepareShrinker(const AVFrame* frame);
    // The picture fills the rows as it is: no bars, no turn.
    bool fillsRows() const;
    // `frame` into width x height B, G, R pixels at `target`, through the shrunk picture where there is one.
    bool scale(const AVFrame* frame, uint8_t* const target[4], const int targetStride[4]);
    bool scaleIntoPicture(const AVFrame* frame);
    bool scaleIntoRows(const AVFrame* frame, std::span<uint8_t> rows);
    void copyPicture(std::span<uint8_t> rows) const;
    // The shown picture's line `line`, turned, from the scaled picture.
    void copyLine(int line, std::span<uint8_t> into) const;

    FramePlacement placement_;
    bool lossySource_;
    ConversionUse use_;
    int scaledWidth_ = 0, scaledHeight_ = 0;  // the picture before its turn
    AVFrame* picture_ = nullptr;  // the scaled picture, top row first, with libswscale's room around it
    SwsContext* scaler_ = nullptr;
    SwsContext* shrinker_ = nullptr;  // a preview's first pass, into shrunk_; null for one pass
    AVFrame* shrunk_ = nullptr;
    int scalerFormat_ = -1, scalerWidth_ = 0, scalerHeight_ = 0, scalerSpace_ = -1, scalerRange_ = -1;
    int probesLeft_ = 0;       // pictures of the scaler still to find its stores within their rows
    bool writesRows_ = false;  // the scaler writes straight into the rows
};

}  // namespace drivers::sources
