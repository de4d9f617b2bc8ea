/*
 * Draws on the emulated screen through GDI calls and checks the pixels, the reported changes and
 * the saved PNG. The screen is shared state, so a test sets its size before drawing, which also
 * clears it to black, and the fixture sets 1024 by 768 again afterwards. createScreenDC takes an
 * origin and a visible region, both in screen coordinates, while drawing calls use DC coordinates
 * shifted by that origin. Changes gather in one box until takeScreenChanges hands it over and
 * empties it.
 */
#include "gdi/screen.h"

#include <png.h>

#include <array>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "gdi_test.h"

namespace {

namespace fs = std::filesystem;
using namespace win16::gdi;

class ScreenTest : public GdiTest {
protected:
    void TearDown() override {
        setScreenSize(1024, 768);
        GdiTest::TearDown();
    }

    // Pixels are three bytes, blue first, in rows without padding: on a 30 by 20 screen (29,19)
    // starts at byte (19 * 30 + 29) * 3 = 1797. The coordinates are not checked.
    static COLORREF screenAt(int x, int y) {
        const uint8_t* p = screenPixels() + (size_t(y) * size_t(screenWidth()) + size_t(x)) * 3;
        return RGB(p[2], p[1], p[0]);
    }
};

TEST_F(ScreenTest, ResizingClearsToBlackAndChangesTheDeviceCaps) {
    setScreenSize(30, 20);
    EXPECT_EQ(screenWidth(), 30);
    EXPECT_EQ(screenHeight(), 20);
    EXPECT_EQ(screenAt(29, 19), 0u);
    HDC dc = CreateCompatibleDC(0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 30);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 20);
    DeleteDC(dc);
    setScreenSize(0, 5);
    EXPECT_EQ(screenWidth(), 30) << "a size of nothing was taken";
}

TEST_F(ScreenTest, AScreenDcDrawsAtItsOriginInsideItsVisibleRegion) {
    setScreenSize(20, 10);
    HRGN visible = CreateRectRgn(12, 2, 16, 5);  // screen coordinates
    // With the origin at (10,1), DC point (2,1) is screen point (12,2), the visible region's first
    // pixel.
    HDC dc = createScreenDC(POINT{10, 1}, visible);
    DeleteObject(visible);  // the DC keeps its own copy
    ASSERT_NE(dc, 0);
    RECT all{-10, -10, 100, 100};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 12 && x < 16 && y >= 2 && y < 5;
            ASSERT_EQ(screenAt(x, y), inside ? RGB(255, 255, 255) : 0u) << x << "," << y;
        }
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 255, 255));  // screen 12, 2
    // DC (1,1) is screen (11,2), one column left of the region; a pixel that cannot be read
    // answers all ones.
    EXPECT_EQ(GetPixel(dc, 1, 1), 0xFFFFFFFFu) << "outside the visible region";
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ((std::array{box.left, box.top, box.right, box.bottom}), (std::array<int16_t, 4>{2, 1, 6, 4}));

    // A clip region is in DC coordinates and narrows the visible region further.
    HRGN clip = CreateRectRgn(0, 0, 3, 10);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    // The clip covers screen (10,1)-(13,11), which shares a single column, x = 12, with the
    // visible region. Black lands there, and (13,4) stays white from the first fill.
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(screenAt(12, 2), 0u);
    EXPECT_EQ(screenAt(13, 4), RGB(255, 255, 255));
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ((std::array{box.left, box.top, box.right, box.bottom}), (std::array<int16_t, 4>{2, 1, 3, 4}));
    DeleteDC(dc);

    // A visible region of 0 means that nothing shows, not that there is no limit.
    HDC hidden = createScreenDC(POINT{0, 0}, 0);
    FillRect(hidden, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(screenAt(0, 0), 0u) << "a DC with nothing visible painted";
    DeleteDC(hidden);
}

// A window back end sends only what this reports, so a drawing call it misses
// leaves a stale picture on the desktop.
TEST_F(ScreenTest, TheScreenReportsTheBoxDrawnOnSinceItWasLastAsked) {
    // `changed` is in screen coordinates, cut to the visible region, with right and bottom
    // exclusive: a pixel at DC (3,2) gives (13,7)-(14,8). The clipped rectangle would start at
    // screen x 5, but the region begins at 8.
    struct Case {
        const char* what;
        void (*draw)(HDC dc);  // at the DC's origin (10, 5), clipped to (8, 4)-(30, 20)
        RECT changed;
    };
    static const uint8_t kRows[4 * 2] = {};  // two 1-pixel rows of a 24-bit DIB, padded
    const Case cases[] = {
        {"nothing", [](HDC) {}, {0, 0, 0, 0}},
        {"a pixel", [](HDC dc) { SetPixel(dc, 3, 2, RGB(1, 2, 3)); }, {13, 7, 14, 8}},
        {"a rectangle clipped",
         [](HDC dc) {
             RECT r{-5, 1, 4, 3};
             FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
         },
         {8, 6, 14, 8}},
        {"a rectangle outside", [](HDC dc) {
             RECT r{-9, -9, -5, -5};
             FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
         }, {0, 0, 0, 0}},
        {"a frame of 24-bit rows",
         [](HDC dc) {
             BITMAPINFOHEADER info{};
             info.biSize = sizeof info;
             info.biWidth = 1;
             info.biHeight = 2;
             info.biPlanes = 1;
             info.biBitCount = 24;
             // The rows are black on a screen still black at that spot, so the report must follow
             // what was drawn, not whether a pixel's value changed.
             SetDIBitsToDevice(dc, 4, 6, 1, 2, 0, 0, 0, 2, kRows, reinterpret_cast<const BITMAPINFO*>(&info),
                               DIB_RGB_COLORS);
         },
         {14, 11, 15, 13}},
        {"text", [](HDC dc) { TextOut(dc, 0, 0, "i", 1); }, {10, 5, 0, 0}},  // right, bottom: from the font
        {"a blit from a bitmap",
         [](HDC dc) {
             HDC memory = CreateCompatibleDC(dc);
             HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
             HGDIOBJ old = SelectObject(memory, bitmap);
             StretchBlt(dc, 1, 1, 4, 4, memory, 0, 0, 2, 2, SRCCOPY);
             SelectObject(memory, old);
             DeleteObject(bitmap);
             DeleteDC(memory);
         },
         {11, 6, 15, 10}},
    };
    setScreenSize(40, 30);
    HRGN visible = CreateRectRgn(8, 4, 30, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC dc = createScreenDC(POINT{10, 5}, visible);
        // Drops what the resize or an earlier case left, so that the next answer belongs to this
        // drawing alone.
        takeScreenChanges();
        c.draw(dc);
        RECT changed = takeScreenChanges();
        EXPECT_EQ(changed.left, c.changed.left);
        EXPECT_EQ(changed.top, c.changed.top);
        // Text has a left of 10 and a right of 0 in the table, because its extent depends on the
        // font; for it a box that is not empty is enough.
        if (c.changed.right > c.changed.left) {
            EXPECT_EQ(changed.right, c.changed.right);
            EXPECT_EQ(changed.bottom, c.changed.bottom);
        } else if (c.changed.left != 0) {
            EXPECT_GT(changed.right, changed.left);
            EXPECT_GT(changed.bottom, changed.top);
        }
        RECT after = takeScreenChanges();
        EXPECT_TRUE(after.right <= after.left) << "the changes were handed over once";
        DeleteDC(dc);
    }
    DeleteObject(visible);
    setScreenSize(12, 7);
    RECT resized = takeScreenChanges();
    EXPECT_EQ(resized.right - resized.left, 12);
    EXPECT_EQ(resized.bottom - resized.top, 7);
}

TEST_F(ScreenTest, BitBltFromTheScreenReadsThroughTheOrigin) {
    setScreenSize(8, 8);
    HRGN everything = CreateRectRgn(0, 0, 8, 8);
    HDC screen = createScreenDC(POINT{0, 0}, everything);
    HDC window = createScreenDC(POINT{4, 4}, everything);
    DeleteObject(everything);
    // Screen (5,6) is (1,2) in the DC whose origin is (4,4), and so (1,2) on the canvas.
    SetPixel(screen, 5, 6, RGB(1, 2, 3));
    Canvas canvas(3, 3);
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 3, 3, window, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(canvas.dc, 1, 2), RGB(1, 2, 3));
    DeleteDC(screen);
    DeleteDC(window);
}

TEST_F(ScreenTest, PngRoundTrip) {
    // Seven pixels make rows of 21 bytes, no multiple of 4, so row padding on either side would
    // show in the comparison.
    setScreenSize(7, 5);
    HRGN everything = CreateRectRgn(0, 0, 7, 5);
    HDC dc = createScreenDC(POINT{0, 0}, everything);
    DeleteObject(everything);
    // Red follows x and green follows y, so swapped channels or axes would be noticed.
    for (int16_t y = 0; y < 5; ++y)
        for (int16_t x = 0; x < 7; ++x) SetPixel(dc, x, y, RGB(x * 30, y * 50, 255 - x * y));
    DeleteDC(dc);

    // The process id keeps runs side by side apart, and a folder of its own lets the test count
    // the files left in it.
    fs::path dir = fs::temp_directory_path() / ("gdi_png_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "screen.png";
    std::string error = "untouched";
    ASSERT_TRUE(saveScreenPng(file.string(), &error)) << error;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "temporary file left";

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str())) << image.message;
    EXPECT_EQ(image.width, 7u);
    EXPECT_EQ(image.height, 5u);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, unsigned(PNG_FORMAT_FLAG_COLOR));
    // libpng converts to blue first, the screen's own byte order, so the two buffers compare byte
    // by byte.
    image.format = PNG_FORMAT_BGR;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    std::vector<uint8_t> screen(screenPixels(), screenPixels() + 7 * 5 * 3);
    EXPECT_EQ(pixels, screen);

    EXPECT_TRUE(win16::automation::saveScreenshot(file.string()));
    // The folder is not there and saving must not make it; the error has to name the path.
    EXPECT_FALSE(saveScreenPng((dir / "missing" / "x.png").string(), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(win16::automation::saveScreenshot((dir / "missing" / "x.png").string()));
    fs::remove_all(dir);
}

}  // namespace
