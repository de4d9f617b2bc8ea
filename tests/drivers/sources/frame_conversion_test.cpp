// Decoded pictures of every size and pixel format into DIB rows: each pixel
// where it belongs, black bars and row padding, nothing written past the rows.
#include "sources/frame_conversion.h"

extern "C" {
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sources/frame_source.h"

namespace {

using drivers::sources::FrameConversion;
using drivers::sources::FramePlacement;
using drivers::sources::PictureTurn;
using drivers::sources::rowStride;

struct FreeFrame {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FreeFrame>;

struct Bgr {
    uint8_t b, g, r;
};

constexpr Bgr kColour = {50, 100, 200};
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 256;

Frame emptyFrame(AVPixelFormat format, int width, int height) {
    Frame frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    // Components are written into it by OR.
    for (AVBufferRef* buffer : frame->buf)
        if (buffer) std::memset(buffer->data, 0, buffer->size);
    return frame;
}

// The picture a decoder would hand over, each component written where the
// format keeps it: RGB from `pixelOf(x, y)`; luma and chroma of kColour by
// BT.601 in the format's range (no format of those changes across a picture
// here); pal8 has its one colour at index 7.
template <typename PixelOf>
Frame pictureIn(AVPixelFormat format, int width, int height, PixelOf pixelOf) {
    Frame frame = emptyFrame(format, width, height);
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
    if (format == AV_PIX_FMT_PAL8) {
        for (int y = 0; y < height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 7, size_t(width));
        Bgr c = pixelOf(0, 0);
        reinterpret_cast<uint32_t*>(frame->data[1])[7] = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        return frame;
    }
    bool rgb = described->flags & AV_PIX_FMT_FLAG_RGB;
    bool full = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P;
    if (full) frame->color_range = AVCOL_RANGE_JPEG;
    double r = kColour.r, g = kColour.g, b = kColour.b;
    double yuv[3] = {
        full ? 0.299 * r + 0.587 * g + 0.114 * b : 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255,
        128 + (full ? -0.168736 * r - 0.331264 * g + 0.5 * b : (-37.797 * r - 74.203 * g + 112 * b) / 255),
        128 + (full ? 0.5 * r - 0.418688 * g - 0.081312 * b : (112 * r - 93.786 * g - 18.214 * b) / 255),
    };
    for (int c = 0; c < described->nb_components; ++c) {
        bool chroma = !rgb && (c == 1 || c == 2);
        int w = chroma ? AV_CEIL_RSHIFT(width, described->log2_chroma_w) : width;
        int h = chroma ? AV_CEIL_RSHIFT(height, described->log2_chroma_h) : height;
        int shift = described->comp[c].depth - 8;
        std::vector<uint16_t> line(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                Bgr p = pixelOf(x, y);
                int value = c == 3 ? 255 : rgb ? (c == 0 ? p.r : c == 1 ? p.g : p.b) : int(std::lround(yuv[c]));
                line[size_t(x)] = uint16_t(value << shift);
            }
            av_write_image_line2(line.data(), frame->data, frame->linesize, described, 0, y, c, w, 2);
        }
    }
    return frame;
}

// Rows for `conversion`, themselves not black, between guards: a scaler
// that writes the rows itself writes them bottom row first, and may stray
// before them as well as past them.
struct GuardedRows {
    explicit GuardedRows(const FrameConversion& conversion)
        : block(kGuardBytes + conversion.rowsBytes() + kGuardBytes, kGuard), size(conversion.rowsBytes()) {
        std::memset(block.data() + kGuardBytes, 0x55, size);
    }
    operator std::span<uint8_t>() { return {block.data() + kGuardBytes, size}; }
    const uint8_t* rows() const { return block.data() + kGuardBytes; }

    std::vector<uint8_t> block;
    size_t size;
};

// Where the rows differ from `expected(x, y)` (rows counted from the top) by
// more than `tolerance`, or the padding or a guard was written: empty if nowhere.
template <typename Expected>
std::string firstFault(const GuardedRows& rows, const FrameConversion& conversion, Expected expected,
                       int tolerance) {
    const FramePlacement& p = conversion.placement();
    size_t stride = rowStride(p.width);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = rows.rows() + size_t(p.height - 1 - y) * stride;
        for (int x = 0; x < p.width; ++x) {
            Bgr want = expected(x, y);
            const uint8_t* got = row + x * 3;
            if (std::abs(got[0] - want.b) > tolerance || std::abs(got[1] - want.g) > tolerance ||
                std::abs(got[2] - want.r) > tolerance)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got[2]) +
                       "," + std::to_string(got[1]) + "," + std::to_string(got[0]) + " (R,G,B), not " +
                       std::to_string(want.r) + "," + std::to_string(want.g) + "," + std::to_string(want.b);
        }
        for (size_t k = size_t(p.width) * 3; k < stride; ++k)
            if (row[k] != 0) return "the padding of row " + std::to_string(y) + " is not zero";
    }
    for (size_t k = 0; k < kGuardBytes; ++k) {
        if (rows.block[k] != kGuard) return "written " + std::to_string(kGuardBytes - k) + " bytes before the rows";
        if (rows.block[kGuardBytes + rows.size + k] != kGuard)
            return "written " + std::to_string(k + 1) + " bytes past the rows";
    }
    return "";
}

struct Format {
    AVPixelFormat format;
    bool grey;        // only the luma comes through
    bool exact;       // RGB in, the same RGB out
};

const Format kFormats[] = {
    {AV_PIX_FMT_YUV420P, false, false}, {AV_PIX_FMT_YUVJ420P, false, false}, {AV_PIX_FMT_YUV422P, false, false},
    {AV_PIX_FMT_YUV444P, false, false}, {AV_PIX_FMT_YUV444P10LE, false, false}, {AV_PIX_FMT_NV12, false, false},
    {AV_PIX_FMT_YUYV422, false, false}, {AV_PIX_FMT_GRAY8, true, false},         {AV_PIX_FMT_PAL8, false, true},
    {AV_PIX_FMT_RGB24, false, true},    {AV_PIX_FMT_BGR24, false, true},         {AV_PIX_FMT_RGBA, false, true},
    {AV_PIX_FMT_BGR0, false, true},
    // A webcam's MJPEG pictures, as FFmpeg's decoder gives them.
    {AV_PIX_FMT_YUVJ422P, false, false},
};

std::vector<int> widthsToTry() {
    std::vector<int> widths;
    for (int w = 1; w <= 40; ++w) widths.push_back(w);
    widths.insert(widths.end(), {426, 853, 1366, 1919});
    return widths;
}

Bgr gradient(int x, int y) { return {uint8_t(x * 7 + y), uint8_t(y * 13), uint8_t(255 - x * 3)}; }

// Every size and format at the picture's own size, as a lossy and as a
// lossless source (libswscale's fast and accurate paths): every pixel its
// colour, the padding black, nothing past the rows.
TEST(FrameConversion, EveryPixelOfEverySizeAndFormatLandsInItsRow) {
    uint8_t luma = uint8_t((66 * kColour.r + 129 * kColour.g + 25 * kColour.b + 128) / 256 * 255 / 219);
    Bgr grey = {luma, luma, luma};
    for (const Format& f : kFormats) {
        const char* name = av_get_pix_fmt_name(f.format);
        for (int width : widthsToTry())
            for (int height = 1; height <= 17; ++height) {
                Frame solid = pictureIn(f.format, width, height, [](int, int) { return kColour; });
                Frame graded = f.exact && f.format != AV_PIX_FMT_PAL8 ? pictureIn(f.format, width, height, gradient)
                                                                       : nullptr;
                for (bool lossy : {true, false}) {
                    SCOPED_TRACE(std::string(name) + " " + std::to_string(width) + " x " + std::to_string(height) +
                                 (lossy ? ", lossy" : ", lossless"));
                    FrameConversion conversion({width, height, 0, 0, width, height}, lossy);
                    GuardedRows rows(conversion);
                    // Two pictures show whether the scaler keeps within its
                    // rows; the third may then go into them straight.
                    for (int picture = 0; picture < 3; ++picture) {
                        ASSERT_TRUE(conversion.convert(solid.get(), rows));
                        std::string fault = firstFault(
                            rows, conversion, [&](int, int) { return f.grey ? grey : kColour; }, f.exact ? 0 : 3);
                        ASSERT_EQ(fault, "") << "picture " << picture;
                    }
                    if (!graded) continue;
                    ASSERT_TRUE(conversion.convert(graded.get(), rows));
                    ASSERT_EQ(firstFault(rows, conversion, gradient, 0), "");
                }
            }
    }
}

// A window's preview, half the frame's size each way (at least one pixel),
// of every size: its colour everywhere, the padding black, nothing past the
// rows; the bars of the board's standard size halved with the picture.
TEST(FrameConversion, APreviewOfEverySizeFillsItsRowsAndNothingMore) {
    using drivers::sources::ConversionUse;
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_BGR0})
        for (int width : widthsToTry())
            for (int height = 1; height <= 17; ++height) {
                SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " " + std::to_string(width) + " x " +
                             std::to_string(height));
                Frame solid = pictureIn(format, width, height, [](int, int) { return kColour; });
                FramePlacement half = FrameConversion::scaled({width, height, 0, 0, width, height},
                                                              std::max(width / 2, 1), std::max(height / 2, 1));
                FrameConversion conversion(half, true, ConversionUse::Preview);
                GuardedRows rows(conversion);
                ASSERT_TRUE(conversion.convert(solid.get(), rows));
                ASSERT_EQ(firstFault(rows, conversion, [](int, int) { return kColour; }, 3), "");
            }
    FramePlacement barred = FrameConversion::scaled({768, 576, 0, 72, 768, 432}, 384, 288);
    EXPECT_EQ((std::array{barred.x, barred.y, barred.pictureWidth, barred.pictureHeight}), (std::array{0, 36, 384, 216}));
    Frame wide = pictureIn(AV_PIX_FMT_YUV420P, 426, 240, [](int, int) { return kColour; });
    FrameConversion conversion(barred, true, ConversionUse::Preview);
    GuardedRows rows(conversion);
    ASSERT_TRUE(conversion.convert(wide.get(), rows));
    EXPECT_EQ(firstFault(rows, conversion, [](int, int y) { return y >= 36 && y < 252 ? kColour : Bgr{0, 0, 0}; }, 3), "");
}

// The board's standard size: the picture scaled between black bars, whatever
// the sizes on either side.
TEST(FrameConversion, AScaledPictureLiesBetweenBlackBars) {
    struct Case {
        int frameWidth, frameHeight;
        FramePlacement place;
    } cases[] = {
        {426, 240, {768, 576, 0, 72, 768, 432}}, {1, 1, {40, 30, 5, 0, 30, 30}},   {17, 3, {33, 17, 0, 5, 33, 7}},
        {1919, 17, {39, 15, 1, 7, 37, 1}},       {13, 11, {1, 1, 0, 0, 1, 1}},     {8, 8, {426, 240, 93, 0, 240, 240}},
    };
    for (const Case& c : cases)
        for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_BGR0})
            for (bool lossy : {true, false}) {
                SCOPED_TRACE(std::to_string(c.frameWidth) + " x " + std::to_string(c.frameHeight) + " " +
                             av_get_pix_fmt_name(format) + " into " + std::to_string(c.place.width) + " x " +
                             std::to_string(c.place.height));
                Frame solid = pictureIn(format, c.frameWidth, c.frameHeight, [](int, int) { return kColour; });
                FrameConversion conversion(c.place, lossy);
                GuardedRows rows(conversion);
                ASSERT_TRUE(conversion.convert(solid.get(), rows));
                const FramePlacement& p = c.place;
                auto expected = [&](int x, int y) {
                    bool inside = x >= p.x && x < p.x + p.pictureWidth && y >= p.y && y < p.y + p.pictureHeight;
                    return inside ? kColour : Bgr{0, 0, 0};
                };
                ASSERT_EQ(firstFault(rows, conversion, expected, 3), "");
            }
}

// Every turn a display matrix can ask for, at every size: each shown pixel
// the stored one the turn names, the padding black, nothing past the rows.
TEST(FrameConversion, ATurnedPictureShowsEachStoredPixelWhereTheTurnPutsIt) {
    for (int turnBits = 1; turnBits < 8; ++turnBits) {
        PictureTurn turn{bool(turnBits & 4), bool(turnBits & 2), bool(turnBits & 1)};
        for (int width : widthsToTry())
            for (int height = 1; height <= 17; ++height) {
                SCOPED_TRACE("turn " + std::to_string(turnBits) + ", stored " + std::to_string(width) + " x " +
                             std::to_string(height));
                Frame stored = pictureIn(AV_PIX_FMT_BGR24, width, height, gradient);
                int shownWidth = turn.transpose ? height : width, shownHeight = turn.transpose ? width : height;
                FrameConversion conversion({shownWidth, shownHeight, 0, 0, shownWidth, shownHeight, turn}, false);
                GuardedRows rows(conversion);
                ASSERT_TRUE(conversion.convert(stored.get(), rows));
                auto expected = [&](int x, int y) {
                    int u = turn.transpose ? y : x, v = turn.transpose ? x : y;
                    return gradient(turn.mirrorX ? width - 1 - u : u, turn.mirrorY ? height - 1 - v : v);
                };
                ASSERT_EQ(firstFault(rows, conversion, expected, 0), "");
            }
    }
}

// A quarter-turned picture between the board's bars: the turned shape is
// what is fitted, and the bars stay black.
TEST(FrameConversion, AQuarterTurnedPictureLiesBetweenBlackBars) {
    const PictureTurn clockwise{true, false, true};
    struct Case {
        int frameWidth, frameHeight;
        FramePlacement place;
    } cases[] = {
        {640, 480, {768, 576, 168, 0, 432, 576, clockwise}},
        {17, 3, {33, 17, 15, 0, 3, 17, clockwise}},
        {1, 39, {40, 30, 0, 14, 40, 1, clockwise}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameWidth) + " x " + std::to_string(c.frameHeight));
        Frame solid = pictureIn(AV_PIX_FMT_YUV420P, c.frameWidth, c.frameHeight, [](int, int) { return kColour; });
        FrameConversion conversion(c.place, true);
        GuardedRows rows(conversion);
        ASSERT_TRUE(conversion.convert(solid.get(), rows));
        const FramePlacement& p = c.place;
        auto expected = [&](int x, int y) {
            bool inside = x >= p.x && x < p.x + p.pictureWidth && y >= p.y && y < p.y + p.pictureHeight;
            return inside ? kColour : Bgr{0, 0, 0};
        };
        ASSERT_EQ(firstFault(rows, conversion, expected, 3), "");
    }
}

// A stream whose pictures change size, format or range on the way keeps the
// rows it was opened with.
TEST(FrameConversion, PicturesOfAnotherSizeAreScaledIntoTheSameRows) {
    FrameConversion conversion({40, 30, 0, 0, 40, 30}, true);
    GuardedRows rows(conversion);
    struct Picture {
        AVPixelFormat format;
        int width, height;
    } pictures[] = {{AV_PIX_FMT_YUV420P, 40, 30}, {AV_PIX_FMT_YUV420P, 426, 240}, {AV_PIX_FMT_YUVJ420P, 7, 3},
                    {AV_PIX_FMT_BGR24, 1, 1},     {AV_PIX_FMT_NV12, 1366, 17},    {AV_PIX_FMT_YUV420P, 40, 30}};
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(picture.format)) + " " + std::to_string(picture.width) + " x " +
                     std::to_string(picture.height));
        Frame solid = pictureIn(picture.format, picture.width, picture.height, [](int, int) { return kColour; });
        ASSERT_TRUE(conversion.convert(solid.get(), rows));
        ASSERT_EQ(firstFault(rows, conversion, [](int, int) { return kColour; }, 3), "");
    }
}

// A stream's colour fields may hold numbers FFmpeg has no name for (an MPEG-1
// stream the fuzzer made said colour space 116): taken as unspecified.
TEST(FrameConversion, ColourFieldsOfNoKnownValueAreTakenAsUnspecified) {
    FrameConversion conversion({24, 16, 0, 0, 24, 16}, true);
    Frame solid = pictureIn(AV_PIX_FMT_YUV420P, 24, 16, [](int, int) { return kColour; });
    const int unknown = 116;
    std::memcpy(&solid->colorspace, &unknown, sizeof unknown);
    std::memcpy(&solid->color_range, &unknown, sizeof unknown);
    GuardedRows rows(conversion);
    ASSERT_TRUE(conversion.convert(solid.get(), rows));
    EXPECT_EQ(firstFault(rows, conversion, [](int, int) { return kColour; }, 3), "");
}

// What cannot be converted leaves black rows and says so, never a stale picture.
TEST(FrameConversion, WhatCannotBeConvertedLeavesBlackRows) {
    FrameConversion conversion({24, 16, 0, 0, 24, 16}, true);
    Frame noPicture(av_frame_alloc());
    noPicture->format = AV_PIX_FMT_YUV420P;
    noPicture->width = 24, noPicture->height = 16;
    Frame unknownFormat = pictureIn(AV_PIX_FMT_YUV420P, 24, 16, [](int, int) { return kColour; });
    unknownFormat->format = AV_PIX_FMT_NB + 5;
    for (const AVFrame* frame : {noPicture.get(), unknownFormat.get()}) {
        GuardedRows rows(conversion);
        EXPECT_FALSE(conversion.convert(frame, rows));
        EXPECT_EQ(firstFault(rows, conversion, [](int, int) { return Bgr{0, 0, 0}; }, 0), "");
    }
    Frame solid = pictureIn(AV_PIX_FMT_YUV420P, 24, 16, [](int, int) { return kColour; });
    std::vector<uint8_t> tooShort(conversion.rowsBytes() - 1, 0x55);
    EXPECT_FALSE(conversion.convert(solid.get(), tooShort));
    EXPECT_EQ(tooShort, std::vector<uint8_t>(tooShort.size(), 0));
}

}  // namespace
