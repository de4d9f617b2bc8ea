/*
 * Checks the rectangle arithmetic of the API with plain values, no window or fixture being needed.
 * A table of pairs drives intersection and union together, and the later tests cover results that
 * overwrite an operand, points on the edges and edits in place.
 */
#include <gtest/gtest.h>

#include "win16/windows.h"

namespace {

// Outputs start from this value, so a function that answers correctly but leaves its output
// unwritten is caught.
constexpr RECT kSentinel{0x5555, 0x5555, 0x5555, 0x5555};

std::string text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The two flags are the return values expected from the calls. The rectangles must be written even
// when the flag is FALSE, and are then all zero.
struct PairCase {
    RECT a, b;
    BOOL intersects;
    RECT intersection;
    BOOL unites;
    RECT unionRect;
};

// Right and bottom edges are exclusive; empty rectangles take no part in a union.
const PairCase kPairs[] = {
    {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}},
    {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 20, 10}},  // edges touch
    {{0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {2, 2, 4, 4}, TRUE, {0, 0, 10, 10}},
    {{0, 0, 10, 10}, {20, 20, 20, 30}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 10, 10}},  // b empty
    {{5, 5, 5, 5}, {7, 7, 3, 3}, FALSE, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}},          // both empty
    {{-20, -20, -10, -10}, {-15, -30, 0, -12}, TRUE, {-15, -20, -10, -12}, TRUE, {-20, -30, 0, -10}},
};

// An intersection takes the larger left and top and the smaller right and bottom, a union the
// reverse. For the last pair this gives max(-20,-15) = -15, max(-20,-30) = -20, min(-10,0) = -10
// and min(-10,-12) = -12.
TEST(Rects, IntersectAndUnionFollowTheTable) {
    for (const PairCase& c : kPairs) {
        SCOPED_TRACE(text(c.a) + " with " + text(c.b));
        RECT out = kSentinel;
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
        EXPECT_TRUE(EqualRect(&out, &c.intersection)) << text(out);
        // Reset, so that the intersection left from the call above can't pass for a union.
        out = kSentinel;
        EXPECT_EQ(UnionRect(&out, &c.a, &c.b), c.unites);
        EXPECT_TRUE(EqualRect(&out, &c.unionRect)) << text(out);
    }
}

TEST(Rects, ResultMayOverwriteAnOperand) {
    RECT a{0, 0, 10, 10}, b{5, 5, 15, 15};
    // The output is the first operand here and the second one below, so the functions must read
    // the edges they need before overwriting them.
    IntersectRect(&a, &a, &b);
    EXPECT_EQ(text(a), "(5,5,10,10)");
    UnionRect(&b, &a, &b);
    EXPECT_EQ(text(b), "(5,5,15,15)");
}

TEST(Rects, PointsOnTheFarEdgesLieOutside) {
    RECT r{10, 20, 30, 40};
    struct Case {
        POINT p;
        BOOL inside;
    } cases[] = {{{10, 20}, TRUE}, {{29, 39}, TRUE}, {{30, 25}, FALSE}, {{15, 40}, FALSE}, {{9, 25}, FALSE}};
    for (const Case& c : cases) EXPECT_EQ(PtInRect(&r, c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(Rects, SetOffsetInflateAndEmptiness) {
    RECT r = kSentinel;
    SetRect(&r, 1, 2, 3, 4);
    EXPECT_EQ(text(r), "(1,2,3,4)");
    OffsetRect(&r, 10, -2);
    EXPECT_EQ(text(r), "(11,0,13,2)");
    // Each edge moves outward by the amount, so the width grows by twice that: 11 - 2 = 9 and 13 +
    // 2 = 15. The negative amount below then brings left and right together at 12.
    InflateRect(&r, 2, 1);
    EXPECT_EQ(text(r), "(9,-1,15,3)");
    EXPECT_FALSE(IsRectEmpty(&r));
    InflateRect(&r, -3, 0);
    EXPECT_TRUE(IsRectEmpty(&r));  // width 0
    RECT copy = kSentinel;
    CopyRect(&copy, &r);
    EXPECT_TRUE(EqualRect(&copy, &r));
    SetRectEmpty(&copy);
    EXPECT_EQ(text(copy), "(0,0,0,0)");
    // A null rectangle counts as empty and equals no rectangle.
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(EqualRect(&copy, nullptr));
}

}  // namespace
