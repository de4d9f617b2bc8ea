/*
 * Builds regions from rectangles, combines them and reads the results back through the returned
 * kind, GetRgnBox and PtInRegion. The expected values come from hand-worked tables or, for random
 * shapes, from a bit mask filled alongside the region and compared point by point. The last test
 * arms a memory fault to see how a broken region answers and how it is mended. The fixture
 * compares the count of live GDI objects before and after a test, so the loops delete their
 * regions as they go.
 */
#include <functional>
#include <random>
#include <vector>

#include "gdi_test.h"

namespace {

class RegionsTest : public GdiTest {};

// Every mode on two overlapping rectangles: A = (0,0)-(4,4), B = (2,2)-(6,6).
TEST_F(RegionsTest, CombineModesOnTwoRectangles) {
    // The three points tell the modes apart: (0,0) lies in A alone, (3,3) in both and (5,5) in B
    // alone. XOR therefore expects true, false, true, and AND false, true, false. COPY takes A and
    // ignores B.
    struct Case {
        int16_t mode, kind;
        RECT box;
        bool in00, in33, in55;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {2, 2, 4, 4}, false, true, false},
        {RGN_OR, COMPLEXREGION, {0, 0, 6, 6}, true, true, true},
        {RGN_XOR, COMPLEXREGION, {0, 0, 6, 6}, true, false, true},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 4, 4}, true, false, false},
        {RGN_COPY, SIMPLEREGION, {0, 0, 4, 4}, true, true, false},
    };
    for (const Case& c : cases) {
        HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), d = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << "mode " << c.mode;
        // No expected box holds 0x5555, so a side that GetRgnBox left unwritten would fail the
        // comparison.
        RECT box{0x5555, 0x5555, 0x5555, 0x5555};
        EXPECT_EQ(GetRgnBox(d, &box), c.kind);
        EXPECT_TRUE(EqualRect(&box, &c.box)) << "mode " << c.mode << ": box " << box.left << "," << box.top
                                             << "," << box.right << "," << box.bottom;
        EXPECT_EQ(bool(PtInRegion(d, 0, 0)), c.in00) << "mode " << c.mode;
        EXPECT_EQ(bool(PtInRegion(d, 3, 3)), c.in33) << "mode " << c.mode;
        EXPECT_EQ(bool(PtInRegion(d, 5, 5)), c.in55) << "mode " << c.mode;
        for (HRGN h : {a, b, d}) DeleteObject(h);
    }
}

TEST_F(RegionsTest, RectanglesAreNormalisedAndEmptyOnesAreNullRegions) {
    // The corners come in reverse order: (5,6)-(1,2) must be stored as (1,2)-(5,6), hence a left
    // of 1 and a bottom of 6.
    HRGN r = CreateRectRgn(5, 6, 1, 2);
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(field(box.left), 1);
    EXPECT_EQ(field(box.bottom), 6);
    // Left and right are both 3, so the region is empty although it is 6 rows high. Its box then
    // reads as zero, not as the 3 that was passed in.
    SetRectRgn(r, 3, 3, 3, 9);
    EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
    EXPECT_EQ(field(box.right), 0);
    RECT source{1, 1, 3, 2};
    HRGN indirect = CreateRectRgnIndirect(&source);
    EXPECT_TRUE(PtInRegion(indirect, 2, 1));
    EXPECT_FALSE(PtInRegion(indirect, 3, 1));
    EXPECT_EQ(CombineRgn(r, indirect, 0, 7), ERROR);
    DeleteObject(r);
    DeleteObject(indirect);
}

TEST_F(RegionsTest, OffsetAndEquality) {
    HRGN a = CreateRectRgn(0, 0, 2, 2), b = CreateRectRgn(5, 5, 7, 7);
    EXPECT_FALSE(EqualRgn(a, b));
    EXPECT_EQ(OffsetRgn(a, 5, 5), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(a, b));
    // Offsets add to the current place: (5,5) moved by -10 gives (-5,-5)-(-3,-3), so negative
    // coordinates must work.
    EXPECT_EQ(OffsetRgn(a, -10, -10), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(a, -5, -5));
    EXPECT_FALSE(EqualRgn(a, 0));
    DeleteObject(a);
    DeleteObject(b);
}

// Random sets of rectangles and pixels against a rasterised mask.
TEST_F(RegionsTest, RandomCombinationsMatchAMaskOracle) {
    constexpr int kSize = 40;
    using Mask = std::vector<bool>;
    // The standard fixes what this engine yields for a seed, so each run tests the same shapes and
    // a failing round can be repeated.
    std::mt19937 random(20261224);
    // Draws the same 1 to 60 pieces into a new region and into the mask, which must come in all
    // false and kSize * kSize long. The caller owns the returned region.
    auto build = [&](Mask& mask) {
        HRGN region = CreateRectRgn(0, 0, 0, 0), piece = CreateRectRgn(0, 0, 0, 0);
        int count = 1 + int(random() % 60);
        for (int i = 0; i < count; ++i) {
            int16_t x = int16_t(random() % kSize), y = int16_t(random() % kSize);
            // Mostly single pixels, as a mask region is built; some rectangles.
            int16_t w = random() % 3 ? 1 : int16_t(1 + random() % 10), h = random() % 3 ? 1 : int16_t(1 + random() % 10);
            // Cuts the piece at the grid's edge: x = 38 with w = 10 leaves w = 2. Without this the
            // mask index would run on into the next row or past the end, while the region kept the
            // true shape.
            w = int16_t(std::min<int>(w, kSize - x));
            h = int16_t(std::min<int>(h, kSize - y));
            SetRectRgn(piece, x, y, int16_t(x + w), int16_t(y + h));
            CombineRgn(region, region, piece, RGN_OR);
            for (int py = y; py < y + h; ++py)
                for (int px = x; px < x + w; ++px) mask[size_t(py * kSize + px)] = true;
        }
        DeleteObject(piece);
        return region;
    };
    for (int round = 0; round < 30; ++round) {
        Mask ma(kSize * kSize), mb(kSize * kSize);
        HRGN a = build(ma), b = build(mb), d = CreateRectRgn(0, 0, 0, 0);
        for (int16_t mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
            CombineRgn(d, a, b, mode);
            // The limits start inside out, so the first wanted pixel sets all four, and maxX stays
            // -1 when the mode leaves nothing.
            int minX = kSize, minY = kSize, maxX = -1, maxY = -1;
            for (int16_t y = 0; y < kSize; ++y)
                for (int16_t x = 0; x < kSize; ++x) {
                    bool pa = ma[size_t(y * kSize + x)], pb = mb[size_t(y * kSize + x)];
                    bool want = mode == RGN_AND ? pa && pb : mode == RGN_OR ? pa || pb : mode == RGN_XOR ? pa != pb : pa && !pb;
                    ASSERT_EQ(bool(PtInRegion(d, x, y)), want) << "round " << round << " mode " << mode << " at " << x << "," << y;
                    if (want) minX = std::min<int>(minX, x), minY = std::min<int>(minY, y),
                              maxX = std::max<int>(maxX, x), maxY = std::max<int>(maxY, y);
                }
            RECT box;
            int16_t kind = GetRgnBox(d, &box);
            if (maxX < 0) {
                EXPECT_EQ(kind, NULLREGION);
            } else {
                EXPECT_NE(kind, NULLREGION);
                // Pixel limits are inclusive and a box excludes its right and bottom, hence the +
                // 1: a lone pixel at (5,7) expects (5,7)-(6,8).
                RECT want{int16_t(minX), int16_t(minY), int16_t(maxX + 1), int16_t(maxY + 1)};
                EXPECT_TRUE(EqualRect(&box, &want)) << "round " << round << " mode " << mode;
            }
        }
        for (HRGN h : {a, b, d}) DeleteObject(h);
    }
}

// A region grown pixel by pixel reports its kind as the finished region does.
TEST_F(RegionsTest, GrowingByPixelsTellsItsKindExactly) {
    // The pieces are joined in the order given, and `kind` describes the final shape, not the
    // number of pieces. In "a gap filled" the pixels at x 0 and 2 are complex until the third, at
    // x 1, makes them one rectangle from 0 to 3.
    struct Case {
        const char* name;
        std::vector<RECT> pieces;
        int16_t kind;
    } cases[] = {
        {"one pixel", {{3, 3, 4, 4}}, SIMPLEREGION},
        {"a row of pixels", {{1, 2, 2, 3}, {2, 2, 3, 3}, {3, 2, 4, 3}}, SIMPLEREGION},
        {"a square, column by column", {{0, 0, 1, 1}, {0, 1, 1, 2}, {1, 0, 2, 1}, {1, 1, 2, 2}}, SIMPLEREGION},
        {"two apart", {{0, 0, 1, 1}, {2, 0, 3, 1}}, COMPLEXREGION},
        {"a gap filled", {{0, 0, 1, 1}, {2, 0, 3, 1}, {1, 0, 2, 1}}, SIMPLEREGION},
        {"rows apart", {{0, 0, 1, 1}, {0, 2, 1, 3}}, COMPLEXREGION},
        {"rows of other widths", {{0, 0, 2, 1}, {0, 1, 1, 2}}, COMPLEXREGION},
        {"overlapping rectangles", {{0, 0, 4, 2}, {1, 0, 3, 2}}, SIMPLEREGION},
        {"a tall rectangle after pixels", {{0, 0, 1, 1}, {0, 0, 1, 40}}, SIMPLEREGION},
    };
    for (const Case& c : cases) {
        HRGN region = CreateRectRgn(0, 0, 0, 0), piece = CreateRectRgn(0, 0, 0, 0), copy = CreateRectRgn(0, 0, 0, 0);
        int16_t kind = NULLREGION;
        for (const RECT& r : c.pieces) {
            SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
            kind = CombineRgn(region, region, piece, RGN_OR);
        }
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(CombineRgn(copy, region, 0, RGN_COPY), c.kind) << c.name << ", once built";
        for (HRGN h : {region, piece, copy}) DeleteObject(h);
    }
}

}  // namespace

namespace {

// pixman answers a region it has no memory for as broken; so does every call
// over it, with a trace line, until the region is set anew.
TEST_F(RegionsTest, ARegionOutOfMemoryAnswersErrorUntilItIsSetAgain) {
    using win16::testing::FaultPoint;
    struct Case {
        const char* what;
        std::function<int16_t(HRGN d, HRGN a, HRGN b)> breaks;  // its answer, after the failure
    } cases[] = {
        {"AND", [](HRGN d, HRGN a, HRGN b) { return CombineRgn(d, a, b, RGN_AND); }},
        {"OR", [](HRGN d, HRGN a, HRGN b) { return CombineRgn(d, a, b, RGN_OR); }},
        {"XOR", [](HRGN d, HRGN a, HRGN b) { return CombineRgn(d, a, b, RGN_XOR); }},
        {"DIFF", [](HRGN d, HRGN a, HRGN b) { return CombineRgn(d, a, b, RGN_DIFF); }},
        {"COPY", [](HRGN d, HRGN a, HRGN) { return CombineRgn(d, a, 0, RGN_COPY); }},
        {"grown pixel by pixel, then read",
         [](HRGN d, HRGN, HRGN) {
             HRGN pixel = CreateRectRgn(0, 0, 1, 1);
             win16::testing::resetFaults();  // the pixel's own region is not the one to break
             for (int16_t x = 0; x < 8; x += 2) {
                 SetRectRgn(pixel, x, 0, int16_t(x + 1), 1);
                 CombineRgn(d, d, pixel, RGN_OR);
             }
             DeleteObject(pixel);
             // Armed after the loop, so the failure belongs to the read below and not to the
             // growing.
             win16::testing::armFault(FaultPoint::RegionMemory, 1);
             RECT box;
             return GetRgnBox(d, &box);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), d = CreateRectRgn(0, 0, 0, 0);
        HRGN e = CreateRectRgn(0, 0, 0, 0);
        win16::testing::clearTrace();
        // The four regions exist before the fault is armed, so their creation cannot meet it, and
        // the trace is cleared so that a matching line must come from this case.
        win16::testing::armFault(FaultPoint::RegionMemory, 1);
        EXPECT_EQ(c.breaks(d, a, b), ERROR);
        // With the fault gone, the errors below come from the state d was left in.
        win16::testing::resetFaults();
        EXPECT_TRUE(traced("region: out of memory")) << "a trace line says so";
        RECT box;
        EXPECT_EQ(GetRgnBox(d, &box), ERROR);
        EXPECT_EQ(OffsetRgn(d, 1, 1), ERROR);
        EXPECT_EQ(CombineRgn(e, d, a, RGN_OR), ERROR) << "what comes of a broken region is broken";
        // d is only the destination here, so its broken contents do not count; A and B share
        // (2,2)-(4,4), a simple region.
        EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION) << "written anew, it works again";
        SetRectRgn(e, 1, 1, 3, 3);
        EXPECT_EQ(GetRgnBox(e, &box), SIMPLEREGION);
        for (HRGN h : {a, b, d, e}) DeleteObject(h);
    }
}

}  // namespace
