#include "kernel/selector_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using win16::kernel::Segment;
using win16::kernel::SegmentKind;
using win16::kernel::SelectorTable;

Segment data() {
    Segment segment;
    segment.kind = SegmentKind::Data;
    return segment;
}

// Every index is handed out once, in order, before a released one returns,
// and released ones return in the order they were released.
TEST(SelectorTable, HandsOutEveryIndexOnceBeforeTheLongestReleasedComesBack) {
    SelectorTable table;
    EXPECT_EQ(table.count(SegmentKind::Unused), int(win16::kernel::kSegmentCount) - 1) << "indices 1 to 8191";
    std::vector<unsigned> handedOut;
    for (unsigned i = 1; i < win16::kernel::kSegmentCount; ++i) handedOut.push_back(table.allocate(data()).value());
    for (unsigned i = 0; i < handedOut.size(); ++i) ASSERT_EQ(handedOut[i], i + 1);
    EXPECT_FALSE(table.allocate(data()));
    EXPECT_EQ(table.count(SegmentKind::Data), int(win16::kernel::kSegmentCount) - 1);

    for (unsigned index : {700u, 3u, 8191u}) table.release(index);
    EXPECT_EQ(table.at(3)->kind, SegmentKind::Freed);
    EXPECT_EQ(table.count(SegmentKind::Freed), 3);
    EXPECT_EQ(table.allocate(data()), 700u);
    EXPECT_EQ(table.allocate(data()), 3u);
    EXPECT_EQ(table.allocate(data()), 8191u);
    EXPECT_FALSE(table.allocate(data()));
}

// An index gets its descriptor when it is first handed out; until then it
// counts as unused, and it keeps the descriptor once released.
TEST(SelectorTable, OnlyIndicesHandedOutHaveADescriptor) {
    SelectorTable table;
    EXPECT_EQ(table.allocate(data()), 1u);
    EXPECT_EQ(table.at(5000), nullptr);
    EXPECT_EQ(table.at(0), nullptr);
    EXPECT_EQ(table.at(win16::kernel::kSegmentCount), nullptr);
    EXPECT_EQ(table.count(SegmentKind::Unused), int(win16::kernel::kSegmentCount) - 2);
    EXPECT_EQ(table.allocate(data()), 2u);
    table.release(1);
    ASSERT_NE(table.at(1), nullptr);
    EXPECT_EQ(table.at(1)->kind, SegmentKind::Freed);
}

}  // namespace
