#include "sources/rows_scaling.h"
#include "sources/video_plugin.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "sources/frame_limits.h"
#include "sources/frame_source.h"
#include "sources/scaler_room.h"

namespace drivers::sources {
namespace {

// libswscale's vector code also loads past the pixels it needs: the frame's
// top row, the last of its rows in memory, is read from a copy with room after it.
constexpr size_t kRoomBytes = size_t(kScalerRoomColumns) * 3;

// The area filter on RGB as it is: full chroma in and out, or libswscale
// would average the colour over pairs of pixels first.
constexpr int kFlags = SWS_AREA | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND;

// Kept from one paint to the next, which mostly scales the same sizes again.
struct Scaler {
    std::mutex mutex;
    SwsContext* context = nullptr;
    AVFrame* picture = nullptr;
    std::vector<uint8_t> topRow;
    ~Scaler() {
        sws_freeContext(context);
        av_frame_free(&picture);
    }
} scaler;

bool fits(const RowsScaling& j) {
    auto side = [](int n) { return n >= 1 && n <= kLargestFrameSide; };
    return side(j.width) && side(j.height) && side(j.toWidth) && side(j.toHeight) && j.left >= 0 &&
           j.left < j.right && j.right <= j.toWidth && j.top >= 0 && j.top < j.bottom && j.bottom <= j.toHeight &&
           j.from.size() >= rowStride(j.width) * size_t(j.height) &&
           j.to.size() >= rowStride(j.toWidth) * size_t(j.toHeight);
}

// The source pixels [first, last) under scaled pixels [from, to) of `scaled` out of `source`.
void under(int from, int to, int scaled, int source, int* first, int* last) {
    *first = int(int64_t(from) * source / scaled);
    *last = std::clamp(int((int64_t(to) * source + scaled - 1) / scaled), *first + 1, source);
}

// Room for a part of that size, the picture kept when it is large enough.
bool makeRoom(int width, int height) {
    AVFrame*& picture = scaler.picture;
    if (picture && picture->width >= width + kScalerRoomColumns && picture->height >= height + kScalerRoomRows)
        return true;
    av_frame_free(&picture);
    picture = pictureWithScalerRoom(width, height);
    return true;
}

}  // namespace

bool scaleRowsHere(const RowsScaling& job) {
    if (!fits(job)) return false;
    int left, right, top, bottom;
    under(job.left, job.right, job.toWidth, job.width, &left, &right);
    under(job.top, job.bottom, job.toHeight, job.height, &top, &bottom);
    const int width = right - left, height = bottom - top;
    const int partWidth = job.right - job.left, partHeight = job.bottom - job.top;

    std::lock_guard<std::mutex> lock(scaler.mutex);
    scaler.context = sws_getCachedContext(scaler.context, width, height, AV_PIX_FMT_BGR24, partWidth, partHeight,
                                          AV_PIX_FMT_BGR24, kFlags, nullptr, nullptr, nullptr);
    if (!scaler.context) return false;
    makeRoom(partWidth, partHeight);

    // Rows from the top: the part's first source row is the DIB's row
    // height - 1 - top, and each next one lies a stride lower in memory.
    const ptrdiff_t stride = ptrdiff_t(rowStride(job.width));
    const uint8_t* first = job.from.data() + (job.height - 1 - top) * stride + ptrdiff_t(left) * 3;
    scaler.topRow.resize(size_t(width) * 3 + kRoomBytes);
    std::memcpy(scaler.topRow.data(), first, size_t(width) * 3);
    uint8_t* const out[4] = {scaler.picture->data[0], nullptr, nullptr, nullptr};
    const int outStride[4] = {scaler.picture->linesize[0], 0, 0, 0};
    const uint8_t* const topSlice[4] = {scaler.topRow.data(), nullptr, nullptr, nullptr};
    const int topStride[4] = {int(scaler.topRow.size()), 0, 0, 0};
    int made = sws_scale(scaler.context, topSlice, topStride, 0, 1, out, outStride);
    if (height > 1) {
        const uint8_t* const rest[4] = {first - stride, nullptr, nullptr, nullptr};
        const int restStride[4] = {int(-stride), 0, 0, 0};
        made += sws_scale(scaler.context, rest, restStride, 1, height - 1, out, outStride);
    }
    if (made != partHeight) return false;

    const size_t toStride = rowStride(job.toWidth);
    for (int line = 0; line < partHeight; ++line) {
        const int row = job.toHeight - 1 - (job.top + line);  // a DIB's rows start at the bottom
        std::memcpy(job.to.data() + size_t(row) * toStride + size_t(job.left) * 3,
                    scaler.picture->data[0] + ptrdiff_t(line) * scaler.picture->linesize[0], size_t(partWidth) * 3);
    }
    return true;
}

}  // namespace drivers::sources

bool qm5ScaleRows(const drivers::sources::RowsScaling& job) {
    try {
        return drivers::sources::scaleRowsHere(job);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
