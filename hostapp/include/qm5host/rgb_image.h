// An acquired image as the host holds it.
#pragma once

#include <cstdint>
#include <vector>

namespace qm5host {

// Rows from the top, three bytes per pixel: red, green, blue.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

}  // namespace qm5host
