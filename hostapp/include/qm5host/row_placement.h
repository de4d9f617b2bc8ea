// Placing delivered rows into the host's image: each delivery's description
// checked against the image and the block behind `data`, then the copy and the
// record of which samples have arrived. Both work a row at a time: a frame of
// rows through per-sample bookkeeping cost the host ten times what the module
// spent reading them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "qm5/plugin_interface.h"
#include "qm5host/rgb_image.h"

namespace qm5host {

// Where one sample of the module's pixel goes: `from` is its distance from the
// pixel's first byte, `to` its plane in the host's image (0 red, 1 green, 2 blue).
struct SampleRoute {
    size_t from;
    int to;
};

// `count` pixels of one row, `step` bytes apart in `from`, into the host's
// three-byte pixels at `to`.
void placePixels(const uint8_t* from, size_t step, std::span<const SampleRoute> routes, uint8_t* to, size_t count);

// Which samples of an image have arrived. A row of a plane is empty, full, or
// partly there with one bit a column; the bits are only made for a module
// that delivers parts of rows, so a whole row is marked in one step.
class ReceivedSamples {
public:
    ReceivedSamples(int width, int height, int planes);
    // Columns [left, right) of `plane` in `row`; how many of them are new.
    uint64_t mark(int row, int plane, int left, int right);
    uint64_t total() const { return total_; }

private:
    enum class RowState : uint8_t { Empty, Partial, Full };

    int width_;
    int planes_;
    size_t wordsPerRow_;
    uint64_t total_;
    std::vector<RowState> rows_;
    std::vector<uint64_t> bits_;  // empty until a part of a row arrives
};

// The image as it fills. It is only complete when the module has delivered
// each of its samples. With `rowDone` the image is never held whole: each row
// is kept only until its last sample arrives, then handed to `rowDone`.
class ImageAssembly {
public:
    static constexpr int kPlanes = 3;
    using RowDone = std::function<void(int y, std::span<const uint8_t> rgb)>;

    ImageAssembly(int width, int height, RowDone rowDone = {});
    // The delivery that `r` describes, placed; or why it is refused, and then
    // nothing of it is placed.
    std::string place(const AcquireRecord& r);
    uint64_t missing() const { return missing_; }
    uint64_t total() const { return received_.total(); }
    RgbImage take() { return std::move(image_); }

private:
    uint8_t* rowBytes(int y);
    void rowReceived(int y, uint64_t fresh);

    RgbImage image_;  // no pixels when rows are handed on
    ReceivedSamples received_;
    uint64_t missing_;
    RowDone rowDone_;
    std::vector<uint32_t> rowMissing_;                          // with rowDone: each row's samples to come
    std::unordered_map<int, std::vector<uint8_t>> openRows_;   // with rowDone: rows begun, not complete
};

}  // namespace qm5host
