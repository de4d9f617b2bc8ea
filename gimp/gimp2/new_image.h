// The image GIMP 2.10 receives from a capture: made when the module has said
// its size, filled a row at a time through the layer's GEGL buffer, and deleted
// again unless the capture ends with it whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <libgimp/gimp.h>

namespace qm5gimp {

class NewImage {
public:
    explicit NewImage(std::string layerName) : layerName_(std::move(layerName)) {}
    ~NewImage();
    NewImage(const NewImage&) = delete;
    NewImage& operator=(const NewImage&) = delete;

    // GEGL started, before the capture: its start takes some 350 MB for a
    // moment, which had better not come on top of a large frame.
    static void prepare();
    // An RGB image of one layer; false when GIMP cannot make it.
    bool begin(int width, int height);
    void row(int y, std::span<const uint8_t> rgb);
    // The image with every row in place, GIMP's from now on; -1 before begin.
    gint32 keep();

private:
    std::string layerName_;
    gint32 image_ = -1;
    int width_ = 0;
    int rowsSinceFlush_ = 0;
    GeglBuffer* buffer_ = nullptr;
};

}  // namespace qm5gimp
