/*
 * Paints owner-drawn dialog decorations onto surfaces and compares the pixels, then checks the
 * mask helpers directly. drawItem fills a DRAWITEMSTRUCT and passes it to DrawItemDispatch, where
 * the control id alone selects a raised box or a bitmap and its options. A surface starts out in
 * sentinelColour, so a pixel still of that colour counts as unpainted. Tests that need special
 * pictures call useFixtures before drawing, which points moduleData at a module of fixture
 * bitmaps; the others use the module's own.
 */
#include "ui/decorations.h"

#include "ui_test_support.h"

namespace {

const HWND anyDialog = 0x1234;  // the drawing only asks for a window that is not null
const COLORREF black = RGB(0, 0, 0);
const COLORREF white = RGB(255, 255, 255);
const COLORREF grey = RGB(128, 128, 128);

// Inclusive pixel ranges of one colour.
struct Span {
    COLORREF colour;
    int16_t x0, x1, y0, y1;
};

class DecorationTest : public ResourceTest {
protected:
    // As the dialog manager passes it: the record in global memory, by its far pointer.
    void drawItem(Surface& surface, UINT id, RECT item, UINT action = ODA_DRAWENTIRE, HWND dialog = anyDialog) {
        GlobalRecord<DRAWITEMSTRUCT> record;
        record->CtlType = ODT_BUTTON;
        record->CtlID = id;
        record->itemID = 0;
        record->itemAction = action;
        record->itemState = 0;
        record->hwndItem = 0x4321;
        record->hDC = surface.dc();
        record->rcItem = item;
        record->itemData = 0;
        DrawItemDispatch(dialog, record.far());
    }
    void useFixtures() {
        // Being static, the module is loaded on the first call only; later calls just point
        // moduleInstance at it again.
        static HINSTANCE fixtures = loadedModule(FIXTURE_MODULE_PATH);
        moduleData.moduleInstance = fixtures;
    }
};

void expectPixels(const Surface& surface, const std::vector<Span>& spans) {
    // Starting from the sentinel makes every pixel outside the spans one that must stay unpainted.
    std::vector<COLORREF> expected(size_t(surface.width()) * surface.height(), sentinelColour);
    for (const Span& s : spans)
        for (int16_t y = s.y0; y <= s.y1; ++y)
            for (int16_t x = s.x0; x <= s.x1; ++x) expected[size_t(y) * surface.width() + x] = s.colour;
    std::vector<COLORREF> actual = surface.pixels();
    int wrong = 0;
    for (size_t i = 0; i < actual.size() && wrong < 8; ++i)
        if (actual[i] != expected[i]) {
            ++wrong;
            ADD_FAILURE() << "pixel " << i % surface.width() << "," << i / surface.width() << " is 0x" << std::hex
                          << actual[i] << ", expected 0x" << expected[i];
        }
}

TEST_F(DecorationTest, RaisedBoxPaintsItsFrameAndBevelPixelForPixel) {
    struct Case {
        UINT id;
        std::vector<Span> spans;
    };
    // The item is 100 x 20, so its last column is 99 and its last row 19. With the frame the white
    // top row ends at 97 and leaves column 98 to the grey right edge; without it the whole bevel
    // moves out by one pixel. The first id is 0x1167, which differs from 0x0167 only in bit 12.
    const Case cases[] = {
        {4455,  // black frame, bevel one pixel inside
         {{black, 0, 99, 0, 0}, {black, 0, 99, 19, 19}, {black, 0, 0, 0, 19}, {black, 99, 99, 0, 19},
          {white, 1, 97, 1, 1}, {white, 2, 96, 2, 2}, {white, 1, 1, 1, 17}, {white, 2, 2, 2, 16},
          {grey, 98, 98, 1, 18}, {grey, 97, 97, 2, 17}, {grey, 1, 98, 18, 18}, {grey, 2, 97, 17, 17}}},
        {0x0167,  // bit 12 clear: no frame, the bevel on the outermost pixels
         {{white, 0, 98, 0, 0}, {white, 1, 97, 1, 1}, {white, 0, 0, 0, 18}, {white, 1, 1, 1, 17},
          {grey, 99, 99, 0, 19}, {grey, 98, 98, 1, 18}, {grey, 0, 99, 19, 19}, {grey, 1, 98, 18, 18}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Surface surface(104, 24);
        // With a pen of the test's own selected, the return value of the later SelectObject shows
        // whether drawing put it back. That call also takes the pen out of the DC, which has to
        // happen before it is deleted.
        HPEN own = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
        HGDIOBJ original = SelectObject(surface.dc(), own);

        drawItem(surface, c.id, RECT{0, 0, 100, 20});

        expectPixels(surface, c.spans);
        EXPECT_EQ(SelectObject(surface.dc(), original), own) << "the DC's pen is given back";
        DeleteObject(own);
    }
}

TEST_F(DecorationTest, OnlyADrawOfTheEntireItemOfAKnownKindPaints) {
    struct Case {
        UINT id;
        UINT action;
        HWND dialog;
    };
    // Bits 8 to 11 of the id are the kind: 1 is the raised box, 2 a bitmap. The other actions and
    // the null dialog are tried on 4455 and 8806, ids that do paint otherwise.
    std::vector<Case> cases = {
        {0x0067, ODA_DRAWENTIRE, anyDialog},  // kind 0
        {4455, ODA_SELECT, anyDialog},
        {4455, ODA_FOCUS, anyDialog},
        {8806, ODA_SELECT | ODA_FOCUS, anyDialog},
        {4455, ODA_DRAWENTIRE, 0},
        {8806, ODA_DRAWENTIRE, 0},
        {0x2299, ODA_DRAWENTIRE, anyDialog},  // a bitmap the module does not have
    };
    for (UINT kind = 3; kind <= 15; ++kind) cases.push_back({UINT((kind << 8) | 0x1066), ODA_DRAWENTIRE, anyDialog});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " action " << c.action << " dialog " << c.dialog);
        Surface surface(40, 30);
        drawItem(surface, c.id, RECT{0, 0, 32, 24}, c.action, c.dialog);
        int changed = 0;
        surface.changedBounds(&changed);
        EXPECT_EQ(changed, 0);
    }

    DrawItemDispatch(anyDialog, nullptr);  // no record: nothing to read, nothing drawn
}

// Square, unmasked pictures: the rectangle drawn is the rectangle changed.
TEST_F(DecorationTest, BitmapsAreCentredFittedOrStretched) {
    useFixtures();
    struct Case {
        UINT id;
        RECT item;
        RECT drawn;  // as seen on the surface
    };
    // Bit 13 alone fits the picture by halving or doubling; bits 12 and 13 together stretch it
    // over the item. Centring halves the spare room: 16 x 16 in 24 x 24 stands at 4,4 and 64 x 64
    // in 100 x 80 at 18,8. The 3 x 3 picture stands at (1 - 3) / 2 = -1, so the surface shows 2 x
    // 2 of it.
    const Case cases[] = {
        {0x2201, {0, 0, 24, 24}, {4, 4, 20, 20}},     // 32 x 32 halved
        {0x2201, {0, 0, 100, 80}, {18, 8, 82, 72}},   // doubled, overshot, halved again
        {0x2201, {0, 0, 32, 32}, {0, 0, 32, 32}},     // exactly its item's size
        {0x3201, {0, 0, 100, 80}, {0, 0, 100, 80}},   // fill and fit: the whole item
        {0x0201, {0, 0, 100, 80}, {34, 24, 66, 56}},  // neither: centred at its own size
        {0x2203, {0, 0, 10, 10}, {4, 4, 5, 5}},       // 1 x 1 cannot grow
        {0x2205, {0, 0, 1, 1}, {0, 0, 2, 2}},         // 3 x 3 at -1,-1 cannot shrink
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " item " << c.item);
        Surface surface(110, 90);
        drawItem(surface, c.id, c.item);
        int changed = 0;
        RECT bounds = surface.changedBounds(&changed);
        EXPECT_EQ(bounds, c.drawn);
        // Bounds alone would also accept a picture with gaps, so the changed pixels must fill the
        // rectangle.
        EXPECT_EQ(changed, (c.drawn.right - c.drawn.left) * (c.drawn.bottom - c.drawn.top));
    }
}

TEST_F(DecorationTest, MasksClipUnlessTheyAreTooLargeForTheRegion) {
    useFixtures();
    struct Case {
        UINT id;
        RECT item;
        bool clipped;
    };
    // The limit is the mask's bit count at the drawn size: 32512 fits an int16_t, while 32768 is
    // one more than its largest value. A row 300 wide takes 19 words, which makes 60800 bits for
    // 200 rows.
    const Case cases[] = {
        {0x3206, {0, 0, 256, 127}, true},   // 16 words x 127 rows: 32512 bits
        {0x3206, {0, 0, 256, 128}, false},  // 32768 bits: drawn unclipped
        {0x3206, {0, 0, 300, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item);
        Surface surface(300, 200);
        drawItem(surface, c.id, c.item);
        std::vector<COLORREF> pixels = surface.pixels();
        auto at = [&](int x, int y) { return pixels[size_t(y) * surface.width() + x]; };
        int16_t w = c.item.right, h = c.item.bottom;
        EXPECT_EQ(at(w / 2, h / 2), RGB(255, 0, 0)) << "the disc's centre";
        EXPECT_EQ(at(0, 0) == sentinelColour, c.clipped) << "a corner outside the disc";
        EXPECT_EQ(at(w - 1, h - 1) == sentinelColour, c.clipped);
    }

    // An all-white mask gives an empty region, which clips everything away; with no region at all
    // the picture would be drawn whole.
    Surface surface(40, 40);
    drawItem(surface, 0x2204, RECT{0, 0, 32, 32});  // a mask without a black pixel
    int changed = 0;
    surface.changedBounds(&changed);
    EXPECT_EQ(changed, 0);
}

TEST_F(DecorationTest, TheWordmarkHasNoMaskAndPaintsItsWholeRectangle) {
    Surface surface(100, 30);
    drawItem(surface, 8808, RECT{0, 0, 90, 17});
    int changed = 0;
    EXPECT_EQ(surface.changedBounds(&changed), (RECT{0, 0, 90, 17}));
    EXPECT_EQ(changed, 90 * 17);
}

// The mask's black pixels, read straight from its bitmap.
std::vector<bool> logoShape() {
    std::vector<bool> shape(32 * 32);
    // 25190 is 0x6266, the logo's id 0x2266 with 0x4000 added.
    HBITMAP mask = LoadBitmap(moduleData.moduleInstance, MAKEINTRESOURCE(25190));
    EXPECT_NE(mask, 0);
    BYTE bits[4 * 32] = {};
    EXPECT_EQ(GetBitmapBits(mask, sizeof(bits), bits), LONG(sizeof(bits)));
    DeleteObject(mask);
    // A row of 32 pixels is 4 bytes, the leftmost pixel is the top bit of its byte, and a 0 bit is
    // black.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) shape[y * 32 + x] = (bits[y * 4 + x / 8] & (0x80 >> (x % 8))) == 0;
    return shape;
}

TEST_F(DecorationTest, TheLogosMaskLeavesThePanelAroundItsShape) {
    const std::vector<bool> shape = logoShape();
    // The local name hides the colour constant black in this test.
    const int black = int(std::count(shape.begin(), shape.end(), true));
    EXPECT_GT(black, 32 * 32 / 2);
    EXPECT_LT(black, 32 * 32 - 64) << "the shape is plainly not a rectangle";

    Surface surface(40, 40);
    drawItem(surface, 8806, RECT{0, 0, 32, 32});
    std::vector<COLORREF> pixels = surface.pixels();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inShape = x < 32 && y < 32 && shape[y * 32 + x];
            // Fatal, so that a wrong shape is reported once and not for up to 1600 pixels.
            ASSERT_EQ(pixels[size_t(y) * 40 + x] != sentinelColour, inShape) << "pixel " << x << "," << y;
        }

    // Fitted into a smaller item the shape shrinks with the picture: the corners
    // of the drawn 16 x 16 stay the panel's.
    Surface small(24, 24);
    drawItem(small, 8806, RECT{0, 0, 24, 24});
    int changed = 0;
    RECT bounds = small.changedBounds(&changed);
    // The 32 x 32 logo is halved and centred, so it covers 4 to 20 both ways, and the shape must
    // lie within that.
    EXPECT_GE(bounds.left, 4);
    EXPECT_GE(bounds.top, 4);
    EXPECT_LE(bounds.right, 20);
    EXPECT_LE(bounds.bottom, 20);
    EXPECT_GT(changed, 16 * 16 / 2);
    pixels = small.pixels();
    EXPECT_EQ(pixels[4 * 24 + 4], sentinelColour);
    EXPECT_EQ(pixels[19 * 24 + 4], sentinelColour);
}

HBITMAP monochrome(int16_t width, int16_t height, std::vector<BYTE> bits) {
    // CreateBitmap copies the bits, so the vector need not outlive this call. Without bits the
    // pixels are undefined, which will do where only the mask's size matters. Each row in bits
    // must fill an even number of bytes.
    return CreateBitmap(width, height, 1, 1, bits.empty() ? nullptr : bits.data());
}

TEST_F(DecorationTest, MaskRegionHoldsExactlyTheBlackPixels) {
    // 13 wide, so each row is padded to two bytes; padding bits are never pixels.
    const std::vector<BYTE> bits = {0xF0, 0x00, 0xAA, 0x55};
    // Row 0 is black at 4 to 12, row 1 at 1, 3, 5, 7, 8, 10 and 12. Row 0's padding bits are 0 as
    // well, so reading them as pixels would show up as black at 13 to 15.
    HBITMAP mask = monochrome(13, 2, bits);
    const int blocks = win16::testing::liveGlobalBlocks();

    HRGN region = BuildMaskRegion(mask);

    ASSERT_NE(region, 0);
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks) << "the bits block is released";
    for (int16_t y = -1; y <= 2; ++y)
        for (int16_t x = -1; x <= 16; ++x) {
            bool black = x >= 0 && x < 13 && y >= 0 && y < 2 &&
                         (bits[y * 2 + x / 8] & (0x80 >> (x % 8))) == 0;
            EXPECT_EQ(PtInRegion(region, x, y) != 0, black) << x << "," << y;
        }
    DeleteObject(region);
    DeleteObject(mask);
}

TEST_F(DecorationTest, MaskRegionIsNullWhenItCannotBeBuilt) {
    EXPECT_EQ(BuildMaskRegion(0), 0);

    HBITMAP largest = monochrome(256, 127, {});
    HBITMAP tooLarge = monochrome(256, 128, {});
    HRGN region = BuildMaskRegion(largest);
    EXPECT_NE(region, 0);
    DeleteObject(region);
    EXPECT_EQ(BuildMaskRegion(tooLarge), 0);

    const int blocks = win16::testing::liveGlobalBlocks();
    // This mask has just given a region, so a null result now comes from the failed allocation.
    win16::testing::armFault(win16::testing::FaultPoint::GlobalAlloc, 1);
    EXPECT_EQ(BuildMaskRegion(largest), 0) << "no memory for the bits";
    EXPECT_EQ(win16::testing::liveGlobalBlocks(), blocks);
    DeleteObject(largest);
    DeleteObject(tooLarge);

    HBITMAP allWhite = monochrome(16, 4, std::vector<BYTE>(8, 0xFF));
    // A mask without black is not a failure: the region exists but is empty, whereas null means
    // that none could be built.
    region = BuildMaskRegion(allWhite);
    ASSERT_NE(region, 0);
    RECT box{9, 9, 9, 9};
    EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    DeleteObject(region);
    DeleteObject(allWhite);
}

TEST_F(DecorationTest, TestMaskBitReadsFromTheTopBitOfEachByte) {
    // The result is the masked byte, not 0 or 1: n = 0 is the top bit of the first byte and gives
    // 0x80, n = 15 the lowest bit of the second and gives 0x01, and n = 24 begins the fourth byte.
    const BYTE bits[] = {0x80, 0x01, 0x00, 0xFF};
    const struct {
        int16_t n;
        BYTE result;
    } cases[] = {{0, 0x80}, {1, 0}, {7, 0}, {8, 0}, {14, 0}, {15, 0x01}, {16, 0}, {23, 0}, {24, 0x80}, {31, 0x01}};
    for (const auto& c : cases) EXPECT_EQ(TestMaskBit(bits, c.n), c.result) << c.n;
}

}  // namespace
