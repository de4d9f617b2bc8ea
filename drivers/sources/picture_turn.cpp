#include "sources/picture_turn.h"

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>

namespace drivers::sources {

PictureTurn turnOfDisplayMatrix(const int32_t* matrix) {
    if (!matrix) return {};
    double counterclockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterclockwise)) return {};
    // The clockwise turn a player makes, from 0 to 360.
    double clockwise = -std::round(counterclockwise);
    clockwise -= 360 * std::floor(clockwise / 360 + 0.9 / 360);
    auto near = [&](double angle) { return std::fabs(clockwise - angle) < 1.0; };
    // A mirror shows in the signs the turn alone would not give them.
    if (near(90)) return matrix[3] > 0 ? PictureTurn{true, false, false} : PictureTurn{true, false, true};
    if (near(180)) return {false, matrix[0] < 0, matrix[4] < 0};
    if (near(270)) return matrix[3] < 0 ? PictureTurn{true, true, true} : PictureTurn{true, true, false};
    if (near(0)) return {false, false, matrix[4] < 0};
    return {};
}

}  // namespace drivers::sources
