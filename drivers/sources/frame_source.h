// Where the drivers' video comes from: a synthetic source renders numbered
// frames on demand; a video source hands over the frame it has for the moment.
//
// A frame is held as the pixel rows of a 24-bit DIB: the bottom row first,
// blue, green, red per pixel, each row padded to a multiple of 4 bytes. So the
// same bytes go to SetDIBitsToDevice and into a saved bitmap file unchanged.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "win16/windows.h"

namespace drivers::sources {

constexpr size_t rowStride(int width) { return (size_t(width) * 3 + 3) / 4 * 4; }

// What a source delivers: its pictures' format as FFmpeg names it (mjpeg,
// yuyv422, h264; empty for the board's own), their size and their rate.
struct VideoMode {
    std::string format;
    int width = 0, height = 0;
    double framesPerSecond = 0;
};

// What a source had for the device at one of its ticks.
enum class Delivery {
    Frame,       // `rows` hold the frame to show
    NoFrameYet,  // nothing to show yet: `rows` are as they were
    NoSignal,    // the source stalled or ended: `rows` hold its last frame
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int framesPerSecond() const = 0;
    // Writes frame `frame` into `rows`, which holds rowStride(width()) * height()
    // bytes. For a synthetic source the same number always gives the same
    // pixels; a video source writes the frame it has at the moment.
    virtual void render(uint32_t frame, std::span<uint8_t> rows) const = 0;
    // The frame to show at the device's tick `tick`, tick / framesPerSecond()
    // seconds after the source was opened. The device passes the same `rows` at
    // every call, so a source may leave them alone while its frame is unchanged.
    virtual Delivery deliver(uint32_t tick, std::span<uint8_t> rows) {
        render(tick, rows);
        return Delivery::Frame;
    }

    // Blocks until a source decoded at its own pace has a frame past those it
    // lets pass, has ended, or `until` comes. A source that follows the
    // device's ticks has nothing to wait for and answers at once.
    virtual void waitForFrame(std::chrono::steady_clock::time_point until) { (void)until; }

    // A still's one picture, laid out as `rows` above: the device draws and
    // saves it as it is, where copying a large still into rows of the device's
    // own cost as much as the rest of a capture, and whatever is made of it,
    // such as a scaled preview, holds for every frame; its deliver leaves the
    // rows alone. Empty for a source whose frames change.
    virtual std::span<const uint8_t> picture() const { return {}; }

    // A window of width x height shows the frames (0 x 0: one of the frame's
    // own size): a source decoded at its own pace then makes each frame that
    // size from its decoded picture, for less than scaling the rows costs, and
    // leaves the rows behind until finishRows().
    virtual void previewAt(int width, int height) { (void)width, (void)height; }
    // The frame deliver() last delivered, width x height, laid out as its rows;
    // empty where the source made none of that size (the device scales the
    // rows). Valid until the next deliver().
    virtual std::span<const uint8_t> preview(int width, int height) const {
        (void)width, (void)height;
        return {};
    }
    // Brings the rows, which deliver() may have left as they were while it
    // made only the preview, up to the frame it delivered: the device calls it
    // before it reads the rows for anything else, a save or a paint at the
    // frame's size, with the rows it passes deliver().
    virtual void finishRows(std::span<uint8_t> rows) { (void)rows; }

    // Where frame `next` can differ from frame `shown`, in the frame's pixels
    // with rows counted from the top (empty where nothing changes), so that a
    // device repaints that much at a tick; nothing when any of it may differ.
    virtual std::optional<RECT> changeBetween(uint32_t shown, uint32_t next) const {
        (void)shown, (void)next;
        return std::nullopt;
    }

    // Why the source gave up before its end (a video whose frames grew past
    // the board's limit, say), once it delivers no new frame; empty while it
    // delivers, and for a source that merely ended or stalled.
    virtual std::string failure() const { return {}; }

    // What the source delivers, before the board scales it; a source of the
    // board's own delivers its frames as they are.
    virtual VideoMode mode() const { return {"", width(), height(), double(framesPerSecond())}; }

    size_t frameBytes() const { return rowStride(width()) * size_t(height()); }
};

}  // namespace drivers::sources
