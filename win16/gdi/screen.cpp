// The screen surface, display DCs on it, and screenshots.
#include "gdi/screen.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "gdi/painter.h"
#include "kernel/trace.h"
#include "win16/automation.h"

namespace win16::gdi {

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

int16_t screenWidth() { return screenSurface().width; }
int16_t screenHeight() { return screenSurface().height; }

HDC createScreenDC(POINT origin, HRGN visible) {
    DCObject dc;
    dc.surface = &screenSurface();
    dc.origin = origin;
    if (visible != 0)
        if (auto* r = find<RegionObject>(visible, "createScreenDC")) dc.visible = r->region;
    return addDC(std::move(dc));
}

const uint8_t* screenPixels() { return screenSurface().rgb.data(); }

// Written beside the target and renamed into place, so a reader never sees half a file.
bool saveScreenPng(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return fail("cannot create a file beside " + path + ": " + std::strerror(errno));
    // mkstemp makes the file private; a screenshot is an ordinary file.
    fchmod(fd, 0644);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary.c_str());
        return fail(std::string("cannot open the temporary file: ") + std::strerror(errno));
    }
    const Surface& s = screenSurface();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(s.width);
    image.height = png_uint_32(s.height);
    image.format = PNG_FORMAT_RGB;
    bool written = png_image_write_to_stdio(&image, file, 0, s.rgb.data(), png_int_32(s.width) * 3, nullptr);
    std::string why = written ? "" : std::string("PNG: ") + image.message;
    png_image_free(&image);
    if (std::fclose(file) != 0 && written) {
        written = false;
        why = std::string("cannot write ") + path + ": " + std::strerror(errno);
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        why = std::string("cannot rename into ") + path + ": " + std::strerror(errno);
    }
    if (!written) {
        unlink(temporary.c_str());
        return fail(why);
    }
    return true;
}

}  // namespace win16::gdi

namespace win16::automation {

void setScreenSize(int16_t width, int16_t height) { gdi::setScreenSize(width, height); }

bool saveScreenshot(const std::string& path) {
    std::string error;
    if (gdi::saveScreenPng(path, &error)) return true;
    trace("saveScreenshot: " + error);
    return false;
}

}  // namespace win16::automation
