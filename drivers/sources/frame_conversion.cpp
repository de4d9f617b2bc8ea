#include "sources/frame_conversion.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "sources/frame_source.h"
#include "sources/gathering_scalers.h"
#include "sources/scaler_room.h"

namespace drivers::sources {
namespace {

// A stream's colour fields hold whatever number it carried, which need not be
// one of the enumeration's: read as the integer that is stored.
template <typename Enum>
int storedValue(const Enum& field) {
    int value;
    static_assert(sizeof value == sizeof field);
    std::memcpy(&value, &field, sizeof value);
    return value;
}

AVPixelFormat withoutJpegRange(AVPixelFormat format, bool* fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: *fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: *fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: *fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: *fullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: *fullRange = true; return AV_PIX_FMT_YUV411P;
    default: return format;
    }
}

}  // namespace

FramePlacement FrameConversion::scaled(const FramePlacement& p, int width, int height) {
    FramePlacement to = p;
    to.width = width;
    to.height = height;
    to.x = int(int64_t(p.x) * width / p.width);
    to.y = int(int64_t(p.y) * height / p.height);
    to.pictureWidth = std::clamp(int(int64_t(p.pictureWidth) * width / p.width), 1, width - to.x);
    to.pictureHeight = std::clamp(int(int64_t(p.pictureHeight) * height / p.height), 1, height - to.y);
    return to;
}

FrameConversion::FrameConversion(const FramePlacement& placement, bool lossySource, ConversionUse use)
    : placement_(placement), lossySource_(lossySource), use_(use) {
    const FramePlacement& p = placement;
    if (p.pictureWidth < 1 || p.pictureHeight < 1 || p.x < 0 || p.y < 0 || p.x + p.pictureWidth > p.width ||
        p.y + p.pictureHeight > p.height)
        throw std::invalid_argument("the picture does not lie inside its rows");
    scaledWidth_ = p.turn.transpose ? p.pictureHeight : p.pictureWidth;
    scaledHeight_ = p.turn.transpose ? p.pictureWidth : p.pictureHeight;
    picture_ = pictureWithScalerRoom(scaledWidth_, scaledHeight_);
}

FrameConversion::~FrameConversion() {
    sws_freeContext(scaler_);
    sws_freeContext(shrinker_);
    av_frame_free(&shrunk_);
    av_frame_free(&picture_);
}

size_t FrameConversion::rowsBytes() const { return rowStride(placement_.width) * size_t(placement_.height); }

bool FrameConversion::prepareScaler(const AVFrame* frame) {
    if (frame->format < 0 || frame->format >= AV_PIX_FMT_NB) return false;
    bool fullRange = storedValue(frame->color_range) == AVCOL_RANGE_JPEG;
    AVPixelFormat format = withoutJpegRange(AVPixelFormat(frame->format), &fullRange);
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
    if (!described || !sws_isSupportedInput(format)) return false;
    bool rgb = described->flags & AV_PIX_FMT_FLAG_RGB;
    if (rgb) fullRange = true;
    int space = storedValue(frame->colorspace);
    if (space < 0 || space == AVCOL_SPC_UNSPECIFIED || space >= AVCOL_SPC_NB)
        space = frame->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    if (scaler_ && format == scalerFormat_ && frame->width == scalerWidth_ && frame->height == scalerHeight_ &&
        space == scalerSpace_ && int(fullRange) == scalerRange_)
        return true;
    sws_freeContext(scaler_);
    sws_freeContext(shrinker_);
    scaler_ = shrinker_ = nullptr;
    scalerFormat_ = -1;
    const bool twoPasses = use_ == ConversionUse::Preview && format == AV_PIX_FMT_YUV420P &&
                           (scaledWidth_ < frame->width || scaledHeight_ < frame->height) && scaledHeight_ % 2 == 0;
    if (twoPasses && !prepareShrinker(frame)) return false;
    // Bit-exact always, so that the same frame gives the same rows on every
    // machine. A lossless source also gets the most accurate rounding and
    // full chroma; for a lossy codec that would cost about as much as its
    // decoding, to change nothing its own error does not dwarf.
    // A preview is seen for a frame's time and never saved: it is averaged
    // the fastest way, as exact as the eye needs.
    int flags = use_ == ConversionUse::Preview ? SWS_AREA : SWS_BICUBIC | SWS_BITEXACT;
    if (rgb || !lossySource_) flags |= SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    const int fromWidth = twoPasses ? scaledWidth_ : frame->width, fromHeight = twoPasses ? scaledHeight_ : frame->height;
    scaler_ = sws_getContext(fromWidth, fromHeight, format, scaledWidth_, scaledHeight_, AV_PIX_FMT_BGR24, flags,
                             nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    const int* toRgb = sws_getCoefficients(space);
    sws_setColorspaceDetails(scaler_, toRgb, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                             1 << 16);
    scalerFormat_ = format, scalerWidth_ = frame->width, scalerHeight_ = frame->height;
    scalerSpace_ = space, scalerRange_ = fullRange;
    writesRows_ = false;
    probesLeft_ = fillsRows() ? 2 : 0;
    return true;
}

// A preview of the codecs' usual 4:2:0 pictures is made in two passes: the
// picture shrunk as it is, by libswscale's vector scalers, then converted at
// its new size by its unscaled converter, which together took two thirds of
// the time of one pass that scales and converts (whose packed output is
// written a pixel at a time).
bool FrameConversion::prepareShrinker(const AVFrame* frame) {
    if (!shrunk_ || shrunk_->width != scaledWidth_ || shrunk_->height != scaledHeight_) {
        av_frame_free(&shrunk_);
        shrunk_ = av_frame_alloc();
        if (!shrunk_) return false;
        shrunk_->format = AV_PIX_FMT_YUV420P;
        shrunk_->width = scaledWidth_;
        shrunk_->height = scaledHeight_;
        if (av_frame_get_buffer(shrunk_, 64) < 0) return av_frame_free(&shrunk_), false;
    }
    shrinker_ = makeWithoutGathers([&] {
        return sws_getContext(frame->width, frame->height, AV_PIX_FMT_YUV420P, scaledWidth_, scaledHeight_,
                              AV_PIX_FMT_YUV420P, SWS_AREA, nullptr, nullptr, nullptr);
    });
    return shrinker_ != nullptr;
}

bool FrameConversion::fillsRows() const {
    const FramePlacement& p = placement_;
    return p.x == 0 && p.y == 0 && p.pictureWidth == p.width && p.pictureHeight == p.height && !p.turn.transpose &&
           !p.turn.mirrorX && !p.turn.mirrorY;
}

namespace {

// The bytes of each of a picture's rows past its width x height pixels, and
// the rows below them: the room libswscale's stores may reach.
template <typename EachRun>
void forEachRoomRun(AVFrame* picture, int width, int height, EachRun each) {
    const size_t used = size_t(width) * 3, line = size_t(picture->linesize[0]);
    for (int y = 0; y < picture->height; ++y) {
        const size_t from = y < height ? used : 0;
        each(std::span<uint8_t>(picture->data[0] + size_t(y) * line + from, line - from));
    }
}

void markRoom(AVFrame* picture, int width, int height, uint8_t mark) {
    forEachRoomRun(picture, width, height, [&](std::span<uint8_t> run) { std::fill(run.begin(), run.end(), mark); });
}

bool roomMarked(AVFrame* picture, int width, int height, uint8_t mark) {
    bool marked = true;
    forEachRoomRun(picture, width, height, [&](std::span<uint8_t> run) {
        marked = marked && std::all_of(run.begin(), run.end(), [&](uint8_t b) { return b == mark; });
    });
    return marked;
}

}  // namespace

bool FrameConversion::scale(const AVFrame* frame, uint8_t* const target[4], const int targetStride[4]) {
    if (!shrinker_)
        return sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, target, targetStride) == scaledHeight_;
    return sws_scale(shrinker_, frame->data, frame->linesize, 0, frame->height, shrunk_->data, shrunk_->linesize) ==
               scaledHeight_ &&
           sws_scale(scaler_, shrunk_->data, shrunk_->linesize, 0, scaledHeight_, target, targetStride) == scaledHeight_;
}

bool FrameConversion::scaleIntoPicture(const AVFrame* frame) {
    // A scaler whose first pictures leave all the room around them as it was,
    // marked twice over with two marks, stores nothing past its rows: later
    // pictures go straight into the rows, one copy of the frame fewer.
    const bool probing = probesLeft_ > 0;
    const uint8_t mark = probesLeft_ == 2 ? 0x5A : 0xA5;
    if (probing) markRoom(picture_, scaledWidth_, scaledHeight_, mark);
    if (!scale(frame, picture_->data, picture_->linesize)) return false;
    if (probing) {
        if (!roomMarked(picture_, scaledWidth_, scaledHeight_, mark)) probesLeft_ = 0;
        else writesRows_ = --probesLeft_ == 0;
    }
    return true;
}

bool FrameConversion::scaleIntoRows(const AVFrame* frame, std::span<uint8_t> rows) {
    const size_t stride = rowStride(placement_.width), used = size_t(placement_.width) * 3;
    // The picture's top row is the rows' last.
    uint8_t* const target[4] = {rows.data() + size_t(placement_.height - 1) * stride, nullptr, nullptr, nullptr};
    const int targetStride[4] = {-int(stride), 0, 0, 0};
    if (!scale(frame, target, targetStride)) return false;
    if (stride != used)
        for (int y = 0; y < placement_.height; ++y) std::memset(&rows[size_t(y) * stride + used], 0, stride - used);
    return true;
}

bool FrameConversion::convert(const AVFrame* frame, std::span<uint8_t> rows) {
    if (rows.size() < rowsBytes()) {
        std::memset(rows.data(), 0, rows.size());
        return false;
    }
    const bool prepared = frame->width > 0 && frame->height > 0 && frame->data[0] && prepareScaler(frame);
    if (prepared && writesRows_ && scaleIntoRows(frame, rows)) return true;
    if (prepared && !writesRows_ && scaleIntoPicture(frame)) {
        copyPicture(rows);
        return true;
    }
    std::memset(rows.data(), 0, rowsBytes());
    return false;
}

void FrameConversion::copyPicture(std::span<uint8_t> rows) const {
    const FramePlacement& p = placement_;
    size_t stride = rowStride(p.width);
    size_t left = size_t(p.x) * 3, picture = size_t(p.pictureWidth) * 3;
    for (int top = 0; top < p.height; ++top) {
        uint8_t* row = &rows[size_t(p.height - 1 - top) * stride];
        int line = top - p.y;
        if (line < 0 || line >= p.pictureHeight) {
            std::memset(row, 0, stride);
            continue;
        }
        std::memset(row, 0, left);
        copyLine(line, std::span<uint8_t>(row + left, picture));
        std::memset(row + left + picture, 0, stride - left - picture);
    }
}

void FrameConversion::copyLine(int line, std::span<uint8_t> into) const {
    const PictureTurn& turn = placement_.turn;
    const uint8_t* scaled = picture_->data[0];
    const ptrdiff_t scaledStride = picture_->linesize[0];
    // Where the shown line's first pixel lies in the scaled picture, and the
    // step to its next one: along a row, or down a column when transposed.
    ptrdiff_t start, step;
    if (!turn.transpose) {
        int v = turn.mirrorY ? scaledHeight_ - 1 - line : line;
        start = ptrdiff_t(v) * scaledStride + (turn.mirrorX ? ptrdiff_t(scaledWidth_ - 1) * 3 : 0);
        step = turn.mirrorX ? -3 : 3;
        if (!turn.mirrorX) {
            std::memcpy(into.data(), scaled + start, into.size());
            return;
        }
    } else {
        // Transposed, the shown line `line` is the scaled column `line`.
        int column = turn.mirrorX ? scaledWidth_ - 1 - line : line;
        start = ptrdiff_t(column) * 3 + (turn.mirrorY ? ptrdiff_t(scaledHeight_ - 1) * scaledStride : 0);
        step = turn.mirrorY ? -scaledStride : scaledStride;
    }
    const uint8_t* from = scaled + start;
    for (size_t k = 0; k < into.size(); k += 3, from += step) std::memcpy(&into[k], from, 3);
}

}  // namespace drivers::sources
