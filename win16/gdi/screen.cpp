// The screen surface, display DCs on it, and screenshots.
#include "gdi/screen.h"

#include <atomic>
#include <vector>

#include "gdi/painter.h"
#include "kernel/trace.h"
#include "qm5/png.h"
#include "qm5/replace_file.h"
#include "qm5/zeroed_bytes.h"
#include "win16/automation.h"

namespace win16::gdi {

// Owns the single screen surface, built on first use, and hands out DCs that point at it. Drawing
// marks a changed box on the surface, which takeScreenChanges collects for the back end, while
// saveScreenPng encodes the whole surface. The watched flag decides whether new DCs get a visible
// region and whether a screenshot is possible.
Surface& screenSurface() {
    static Surface screen(1024, 768, false);
    return screen;
}

void setScreenSize(int16_t width, int16_t height) {
    if (width <= 0 || height <= 0) {
        trace("setScreenSize: " + std::to_string(width) + " x " + std::to_string(height) + " is not a size");
        return;
    }
    // The surface object stays the same, so display DCs keep drawing on it.
    screenSurface() = Surface(width, height, false);
}

namespace {

// Relaxed order is enough for these two: neither is used to publish other data between threads.
std::atomic<bool> watched{true};
std::atomic<uint32_t> watchedAgain{0};

}  // namespace

// The exchange yields the old value, so only a switch from off to on counts: off, on, on adds one.
void setScreenWatched(bool on) {
    if (watched.exchange(on, std::memory_order_relaxed) != on && on)
        watchedAgain.fetch_add(1, std::memory_order_relaxed);
}
bool screenWatched() { return watched.load(std::memory_order_relaxed); }
uint32_t timesWatchedAgain() { return watchedAgain.load(std::memory_order_relaxed); }

int16_t screenWidth() { return screenSurface().width; }
int16_t screenHeight() { return screenSurface().height; }

HDC createScreenDC(POINT origin, HRGN visible) {
    DCObject dc;
    dc.surface = &screenSurface();
    dc.origin = origin;
    // The flag is read when the DC is made; one made while unwatched gets no region here later.
    if (visible != 0 && screenWatched())
        if (auto* r = find<RegionObject>(visible, "createScreenDC")) dc.visible = r->region;
    return addDC(std::move(dc));
}

// Fetch this again after setScreenSize, which replaces the pixel buffer.
const uint8_t* screenPixels() { return screenSurface().bgr.data(); }

// Taking the box also clears it. It is one bounding box: pixels set at (0, 0) and (100, 100) give
// 0, 0, 101, 101.
RECT takeScreenChanges() {
    Box changed = screenSurface().takeChanged();
    if (changed.empty()) return RECT{0, 0, 0, 0};
    return RECT{int16_t(changed.x1), int16_t(changed.y1), int16_t(changed.x2), int16_t(changed.y2)};
}

bool saveScreenPng(const std::string& path, std::string* error) {
    if (!screenWatched()) {
        if (error) *error = "the screen was not drawn: the host said nothing would look at it";
        return false;
    }
    const Surface& s = screenSurface();
    std::string why;
    // Screenshots are rare; the screen's byte order is the one its frames come in.
    std::vector<uint8_t> rgb(s.bgr.size());
    for (size_t i = 0; i < rgb.size(); i += 3) {
        // Swaps the outer bytes of each pixel: B, G, R of 10, 20, 30 becomes 30, 20, 10.
        rgb[i] = s.bgr[i + 2];
        rgb[i + 1] = s.bgr[i + 1];
        rgb[i + 2] = s.bgr[i];
    }
    std::vector<uint8_t> png = qm5::png::encodeRgb(s.width, s.height, rgb, &why);
    // An empty result means encoding failed, and the file at path is then not touched.
    if (!png.empty()) {
        qm5::ReplaceResult written = qm5::replaceFile(path, png);
        if (written) return true;
        why = written.reason(path);
    }
    if (error) *error = std::move(why);
    return false;
}

}  // namespace win16::gdi

namespace win16::automation {

// The gdi:: qualifier matters: without it these wrappers would call themselves.
void setScreenSize(int16_t width, int16_t height) { gdi::setScreenSize(width, height); }
void setScreenWatched(bool watched) { gdi::setScreenWatched(watched); }

bool saveScreenshot(const std::string& path) {
    std::string error;
    if (gdi::saveScreenPng(path, &error)) return true;
    trace("saveScreenshot: " + error);
    return false;
}

}  // namespace win16::automation
