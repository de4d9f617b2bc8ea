#include "new_image.h"

namespace qm5gimp {

namespace {

// The module's record says nothing of what a pixel means on paper; 72 ppi is
// what the SANE backend writes for the board's frames too.
constexpr double kResolution = 72.0;
constexpr guint64 kTileCacheBytes = guint64(32) << 20;

}  // namespace

void NewImage::prepare() {
    gegl_init(nullptr, nullptr);
    // The layer's tiles go on to GIMP as the rows fill them (row() flushes each
    // band of a tile's height), so the plug-in need not keep them all.
    g_object_set(gegl_config(), "tile-cache-size", kTileCacheBytes, nullptr);
}

bool NewImage::begin(int width, int height) {
    image_ = gimp_image_new(width, height, GIMP_RGB);
    if (image_ == -1) return false;
    // Filling the image is not a step anyone undoes.
    gimp_image_undo_disable(image_);
    gimp_image_set_resolution(image_, kResolution, kResolution);
    const gint32 layer =
        gimp_layer_new(image_, layerName_.c_str(), width, height, GIMP_RGB_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
    if (layer == -1 || !gimp_image_insert_layer(image_, layer, 0, 0)) return false;
    buffer_ = gimp_drawable_get_buffer(layer);
    width_ = width;
    return buffer_ != nullptr;
}

void NewImage::row(int y, std::span<const uint8_t> rgb) {
    const GeglRectangle line = {0, y, width_, 1};
    gegl_buffer_set(buffer_, &line, 0, babl_format("R'G'B' u8"), rgb.data(), GEGL_AUTO_ROWSTRIDE);
    if (++rowsSinceFlush_ == int(gimp_tile_height())) {
        gegl_buffer_flush(buffer_);
        rowsSinceFlush_ = 0;
    }
}

gint32 NewImage::keep() {
    // Letting go of the buffer sends its last tiles to GIMP.
    if (buffer_) g_object_unref(buffer_);
    buffer_ = nullptr;
    const gint32 kept = image_;
    if (kept != -1) gimp_image_undo_enable(kept);
    image_ = -1;
    return kept;
}

NewImage::~NewImage() {
    if (buffer_) g_object_unref(buffer_);
    if (image_ != -1) gimp_image_delete(image_);
}

}  // namespace qm5gimp
