// What the window test sees of the X server's screen: areas of it saved as PNG
// and the comparisons the test makes of them. A real client of the server, as
// xdotool is, so the test looks at what a person would see.
//
//   screen_probe grab X Y W H FILE     the area of the screen into a PNG file
//   screen_probe count FILE RRGGBB     how many pixels have the colour
//   screen_probe differ A B            exit 0 when the two images differ
//   screen_probe halved SOURCE SHOT N  exit 0 when SHOT is SOURCE shrunk 2:1
//                                      (each pixel the mean of a 2 x 2 block),
//                                      no sample more than N off
//   screen_probe close WINDOW          asks the window to close, as a window
//                                      manager's close button does
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    int at(int x, int y, int c) const { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)]; }
};

bool readPng(const char* path, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) return false;
    png.format = PNG_FORMAT_RGB;
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    bool read = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
    image.width = int(png.width);
    image.height = int(png.height);
    png_image_free(&png);
    return read;
}

bool writePng(const char* path, const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&png, path, 0, image.rgb.data(), 0, nullptr) != 0;
}

int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
}

bool grab(int x, int y, int width, int height, Image& image) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), AllPlanes,
                             ZPixmap);
    if (!shot) {
        XCloseDisplay(display);
        return false;
    }
    image.width = width;
    image.height = height;
    image.rgb.clear();
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            unsigned long pixel = XGetPixel(shot, col, row);
            image.rgb.push_back((unsigned char)((pixel & shot->red_mask) >> shiftOf(shot->red_mask)));
            image.rgb.push_back((unsigned char)((pixel & shot->green_mask) >> shiftOf(shot->green_mask)));
            image.rgb.push_back((unsigned char)((pixel & shot->blue_mask) >> shiftOf(shot->blue_mask)));
        }
    XDestroyImage(shot);
    XCloseDisplay(display);
    return true;
}

// WM_DELETE_WINDOW, the request a window manager sends for its close button.
bool askToClose(Window window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

int usage() {
    std::fprintf(stderr, "usage: screen_probe grab X Y W H FILE | count FILE RRGGBB | differ A B | halved SOURCE SHOT N |\n"
                 "       close WINDOW\n");
    return 2;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "screen_probe: %s\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string command = argv[1];
    if (command == "grab" && argc == 7) {
        Image image;
        if (!grab(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), image))
            return fail("cannot read the screen of the display");
        return writePng(argv[6], image) ? 0 : fail(std::string("cannot write ") + argv[6]);
    }
    if (command == "count" && argc == 4) {
        Image image;
        if (!readPng(argv[2], image)) return fail(std::string("cannot read ") + argv[2]);
        unsigned long colour = std::strtoul(argv[3], nullptr, 16);
        int count = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                count += (unsigned long)(image.at(x, y, 0) << 16 | image.at(x, y, 1) << 8 | image.at(x, y, 2)) == colour;
        std::printf("%d\n", count);
        return 0;
    }
    if (command == "differ" && argc == 4) {
        Image a, b;
        if (!readPng(argv[2], a) || !readPng(argv[3], b)) return fail("cannot read the two images");
        return a.width != b.width || a.height != b.height || a.rgb != b.rgb ? 0 : 1;
    }
    if (command == "halved" && argc == 5) {
        Image source, shot;
        if (!readPng(argv[2], source) || !readPng(argv[3], shot)) return fail("cannot read the two images");
        if (shot.width != source.width / 2 || shot.height != source.height / 2)
            return fail("the shot is not half the source's size");
        int tolerance = std::atoi(argv[4]), worst = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = source.at(2 * x, 2 * y, c) + source.at(2 * x + 1, 2 * y, c) +
                              source.at(2 * x, 2 * y + 1, c) + source.at(2 * x + 1, 2 * y + 1, c);
                    worst = std::max(worst, std::abs(shot.at(x, y, c) - (sum + 2) / 4));
                }
        std::printf("largest difference %d\n", worst);
        return worst <= tolerance ? 0 : 1;
    }
    if (command == "close" && argc == 3) {
        return askToClose(Window(std::strtoul(argv[2], nullptr, 0))) ? 0 : fail("cannot reach the window");
    }
    return usage();
}
