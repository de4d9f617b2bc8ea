/*
 * Checks bitmap handles through the GDI calls a program would make: creating them, moving their
 * raw bits in and out, asking for their description and loading them from the module. Buffers are
 * mostly filled with 0x55 beforehand, so that a byte left unwritten or written past the end can be
 * told from a real result. The expected layout throughout is top row first with rows padded to 16
 * bits, unlike a DIB. The module tests add a fixture that keeps the library loaded for the length
 * of a test.
 */
#include <cstring>
#include <string>

#include "gdi_test.h"

namespace {

class BitmapsTest : public GdiTest {};

TEST_F(BitmapsTest, MonochromeBitsAreTopRowFirstWordPaddedLeftmostInTheTopBit) {
    Canvas canvas(10, 2, true, RGB(0, 0, 0));
    SetPixel(canvas.dc, 0, 0, RGB(255, 255, 255));
    SetPixel(canvas.dc, 9, 0, RGB(255, 255, 255));
    SetPixel(canvas.dc, 1, 1, RGB(255, 255, 255));
    uint8_t bits[8];
    std::memset(bits, 0x55, sizeof bits);
    // Ten pixels need 2 bytes a row, so two rows give 4, and the other half of the buffer must
    // keep its filler.
    ASSERT_EQ(GetBitmapBits(canvas.bitmap, sizeof bits, bits), 4);
    // Pixel 0 is the top bit, 0x80. Pixel 9 is the second bit of the second byte, 0x40, as is
    // pixel 1 of the next row in its first byte.
    const uint8_t expected[8] = {0x80, 0x40, 0x40, 0x00, 0x55, 0x55, 0x55, 0x55};
    EXPECT_EQ(std::memcmp(bits, expected, sizeof bits), 0);
}

TEST_F(BitmapsTest, ColourBitsAreBlueGreenRedWordPadded) {
    Canvas canvas(3, 2);
    SetPixel(canvas.dc, 0, 0, RGB(1, 2, 3));
    SetPixel(canvas.dc, 2, 1, RGB(4, 5, 6));
    uint8_t bits[24];
    std::memset(bits, 0x55, sizeof bits);
    // Three pixels are 9 bytes, padded to 10, and two rows make 20.
    ASSERT_EQ(GetBitmapBits(canvas.bitmap, sizeof bits, bits), 20);
    // RGB(1, 2, 3) is stored as 3, 2, 1. Pixels that were not set read as white, and the padding
    // byte as 0.
    const uint8_t expected[24] = {3, 2, 1, 255, 255, 255, 255, 255, 255, 0,  //
                                  255, 255, 255, 255, 255, 255, 6, 5, 4, 0,  //
                                  0x55, 0x55, 0x55, 0x55};
    EXPECT_EQ(std::memcmp(bits, expected, sizeof bits), 0);
    EXPECT_EQ(GetBitmapBits(canvas.bitmap, 5, bits), 5) << "a short buffer takes what fits";
}

TEST_F(BitmapsTest, BitsGoInAndComeBackOut) {
    struct Case {
        UINT bitsPixel;
        int16_t width, height;
        // Bytes per row, rounded up to an even number: 17 pixels of 1 bit need 3 and take 4, five
        // of 24 bits need 15 and take 16. The other two cases need no padding.
        int16_t widthBytes;
    } cases[] = {{1, 17, 3, 4}, {1, 16, 2, 2}, {24, 5, 2, 16}, {24, 2, 1, 6}};
    for (const Case& c : cases) {
        std::vector<uint8_t> in(size_t(c.widthBytes) * size_t(c.height));
        // A pattern that varies from byte to byte, so swapped rows or channels would not compare
        // equal.
        for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 37 + 11);
        // The padding of each row carries nothing.
        for (int16_t y = 0; y < c.height; ++y) {
            // Bytes of a row that hold pixels. What lies beyond is cleared because padding reads
            // back as zero, and the comparison below covers whole rows.
            size_t used = c.bitsPixel == 1 ? size_t(c.width + 7) / 8 : size_t(c.width) * 3;
            for (size_t i = used; i < size_t(c.widthBytes); ++i) in[size_t(y * c.widthBytes) + i] = 0;
            // Clears the unused low bits of the last byte as well: 17 pixels leave one bit there,
            // mask 0x80. Without the test for a remainder, a width of 16 would give a mask of 0
            // and wipe eight real pixels.
            if (c.bitsPixel == 1 && c.width % 8)
                in[size_t(y * c.widthBytes) + used - 1] &= uint8_t(0xFF << (8 - c.width % 8));
        }
        HBITMAP bitmap = CreateBitmap(c.width, c.height, 1, c.bitsPixel, in.data());
        BITMAP info;
        std::memset(&info, 0x55, sizeof info);
        ASSERT_EQ(GetObject(bitmap, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(field(info.bmType), 0);
        EXPECT_EQ(field(info.bmWidth), c.width);
        EXPECT_EQ(field(info.bmHeight), c.height);
        EXPECT_EQ(field(info.bmWidthBytes), c.widthBytes);
        EXPECT_EQ(field(info.bmPlanes), 1);
        EXPECT_EQ(field(info.bmBitsPixel), c.bitsPixel);
        // The description gives no pointer to the pixels; they are reached by copying only.
        EXPECT_TRUE(info.bmBits.isNull());
        std::vector<uint8_t> out(in.size(), 0x55);
        EXPECT_EQ(GetBitmapBits(bitmap, LONG(out.size()), out.data()), LONG(in.size()));
        EXPECT_EQ(out, in) << c.bitsPixel << " bits, " << c.width << " wide";
        // Zeros replace the pattern to show that SetBitmapBits overwrites an existing bitmap and
        // returns the number of bytes taken.
        std::vector<uint8_t> zeros(in.size(), 0);
        EXPECT_EQ(SetBitmapBits(bitmap, DWORD(zeros.size()), zeros.data()), LONG(zeros.size()));
        GetBitmapBits(bitmap, LONG(out.size()), out.data());
        EXPECT_EQ(out, zeros);
        DeleteObject(bitmap);
    }
}

TEST_F(BitmapsTest, SizesOutOfRangeAreRefused) {
    EXPECT_EQ(CreateBitmap(0, 4, 1, 1, nullptr), 0);
    EXPECT_EQ(CreateBitmap(4, -1, 1, 24, nullptr), 0);
    // 20000 pixels of 24 bits need 60000 bytes a row, more than the signed 16-bit bmWidthBytes can
    // hold.
    EXPECT_EQ(CreateBitmap(20000, 2, 1, 24, nullptr), 0);
    EXPECT_TRUE(traced("CreateBitmap: 20000 x 2: rows too long"));
    // An unsupported depth is no failure: the bitmap is created as colour and the four bytes
    // passed in are dropped with a trace.
    HBITMAP eightBits = CreateBitmap(2, 2, 1, 8, "\1\2\3\4");
    BITMAP info;
    GetObject(eightBits, sizeof info, &info);
    EXPECT_EQ(field(info.bmBitsPixel), 24) << "other depths are colour";
    EXPECT_TRUE(traced("initial bits of 1 x 8 bits ignored"));
    DeleteObject(eightBits);
}

TEST_F(BitmapsTest, CompatibleBitmapsFollowWhatTheDcDrawsOn) {
    HDC memory = CreateCompatibleDC(0);
    // Must come before the colour bitmap is selected, since the result depends on what the DC
    // holds at the time of the call.
    HBITMAP mono = CreateCompatibleBitmap(memory, 4, 4);
    HBITMAP colour = CreateBitmap(1, 1, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(memory, colour);
    HBITMAP colourToo = CreateCompatibleBitmap(memory, 4, 4);
    BITMAP info;
    GetObject(mono, sizeof info, &info);
    EXPECT_EQ(field(info.bmBitsPixel), 1) << "a fresh memory DC holds a monochrome bitmap";
    GetObject(colourToo, sizeof info, &info);
    EXPECT_EQ(field(info.bmBitsPixel), 24);
    // The original bitmap goes back first, because a bitmap must not be deleted while it is
    // selected into a DC.
    SelectObject(memory, old);
    for (HGDIOBJ h : {mono, colour, colourToo}) DeleteObject(h);
    DeleteDC(memory);
}

class ModuleBitmapsTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        instance = LoadLibrary(QM5_BIN_DIR "/QM5Capt.8ba");
        // LoadLibrary reports failure as a value below HINSTANCE_ERROR, not only as 0.
        ASSERT_GE(instance, HINSTANCE_ERROR);
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, so an error code, or the initial 0, must not be
        // passed on. The library is released before the base fixture is taken down.
        if (instance >= HINSTANCE_ERROR) FreeLibrary(instance);
        GdiTest::TearDown();
    }
    HINSTANCE instance = 0;
};

TEST_F(ModuleBitmapsTest, LoadsTheDecorations) {
    struct Case {
        WORD id;
        int16_t width, height;
        // The depth after loading, not the stored one: 8808 is kept with 8 bits and a colour table
        // in the resource but becomes a 24-bit bitmap. Only the black and white mask stays at 1
        // bit.
        BYTE bitsPixel;
    } cases[] = {{8806, 32, 32, 24}, {25190, 32, 32, 1}, {8808, 90, 17, 24}};
    for (const Case& c : cases) {
        HBITMAP bitmap = LoadBitmap(instance, MAKEINTRESOURCE(c.id));
        ASSERT_NE(bitmap, 0) << c.id;
        BITMAP info;
        std::memset(&info, 0x55, sizeof info);
        ASSERT_EQ(GetObject(bitmap, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(field(info.bmWidth), c.width) << c.id;
        EXPECT_EQ(field(info.bmHeight), c.height) << c.id;
        EXPECT_EQ(field(info.bmBitsPixel), c.bitsPixel) << c.id;
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    EXPECT_EQ(LoadBitmap(instance, MAKEINTRESOURCE(25192)), 0) << "the wordmark has no mask";
}

TEST_F(ModuleBitmapsTest, TheMaskHoldsBothBlackAndWhite) {
    HBITMAP mask = LoadBitmap(instance, MAKEINTRESOURCE(25190));
    // 32 pixels of 1 bit are 4 bytes a row with no padding, so every bit counted below is a pixel.
    uint8_t bits[32 * 4];
    ASSERT_EQ(GetBitmapBits(mask, sizeof bits, bits), LONG(sizeof bits));
    int ones = 0;
    for (uint8_t b : bits)
        for (int i = 0; i < 8; ++i) ones += (b >> i) & 1;
    // A mask of one colour only would mean that its two table entries had been read as the same.
    EXPECT_GT(ones, 0);
    EXPECT_LT(ones, 32 * 32);
    DeleteObject(mask);
}

}  // namespace
