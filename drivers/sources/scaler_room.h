// libswscale's widest vector stores reach a block of up to 32 pixels past the
// end of every row, and a row below the last: a picture it writes into has that
// room around it, here a BGR24 picture of its own.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <new>

namespace drivers::sources {

inline constexpr int kScalerRoomColumns = 64;
inline constexpr int kScalerRoomRows = 2;

// A BGR24 picture of width x height and the room past it; bad_alloc when
// there is no memory for it.
inline AVFrame* pictureWithScalerRoom(int width, int height) {
    AVFrame* picture = av_frame_alloc();
    if (!picture) throw std::bad_alloc();
    picture->format = AV_PIX_FMT_BGR24;
    picture->width = width + kScalerRoomColumns;
    picture->height = height + kScalerRoomRows;
    if (av_frame_get_buffer(picture, 64) < 0) {
        av_frame_free(&picture);
        throw std::bad_alloc();
    }
    return picture;
}

}  // namespace drivers::sources
