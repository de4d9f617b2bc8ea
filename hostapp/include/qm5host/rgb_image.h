// An acquired image as the host holds it.
#pragma once

#include <cstdint>

#include "qm5/zeroed_bytes.h"

namespace qm5host {

// Rows from the top, three bytes per pixel: red, green, blue.
struct RgbImage {
    int width = 0;
    int height = 0;
    qm5::Bytes pixels;
};

}  // namespace qm5host
