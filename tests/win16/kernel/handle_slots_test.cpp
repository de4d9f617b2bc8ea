/*
 * Drives HandleSlots through takes and releases to pin down which index comes next, and checks
 * that a slot's address survives growth. The order is tested with small tables of steps and the
 * storage with thousands of indices.
 */
#include "kernel/handle_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using win16::kernel::HandleSlots;

struct Case {
    const char* what;
    size_t reuseDelay;
    std::vector<int> steps;  // > 0: take, expecting that index (0: none left); < 0: release -n
};

// Indices 1 to 4; releases and takes in turn, each take's index as expected.
TEST(HandleSlots, HandsOutNeverUsedIndicesThenTheLongestReleased) {
    // In the delay 1 case, releasing 1 leaves one waiting, so the next take is a fresh 2.
    // Releasing 2 makes two waiting, and 1 returns. After 4 no fresh index is left, so 3 returns
    // although it waits alone.
    const Case cases[] = {
        {"fresh indices first, released ones only once all are used", HandleSlots<int>::kReuseWhenFull,
         {1, 2, -1, 3, 4, 1, 0}},
        {"released ones come back oldest first", HandleSlots<int>::kReuseWhenFull, {1, 2, 3, 4, -3, -1, 3, 1, 0}},
        {"with a reuse delay of 1, a released index returns once two wait", 1, {1, -1, 2, -2, 1, 3, -3, 2, 4, 3, 0}},
        {"with a delay of 0, a released index returns at once", 0, {1, -1, 1, 2, -1, -2, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        // The upper bound is excluded, so 1 and 5 give four indices.
        HandleSlots<int> slots(1, 5, c.reuseDelay);
        int step = 0;
        for (int expected : c.steps) {
            ++step;
            if (expected < 0) {
                slots.release(unsigned(-expected));
                continue;
            }
            auto index = slots.take();
            if (expected == 0) EXPECT_FALSE(index) << c.what << ", step " << step;
            else EXPECT_EQ(index.value_or(0), unsigned(expected)) << c.what << ", step " << step;
        }
    }
}

TEST(HandleSlots, OnlyIndicesHandedOutHaveASlotAndItStaysWhereItIs) {
    HandleSlots<std::string> slots(1, 3000);
    EXPECT_EQ(slots.find(1), nullptr);
    ASSERT_EQ(slots.take(), 1u);
    slots[1] = "first";
    std::string* first = slots.find(1);
    // These takes hand out 2 to 2001, which makes 2002 the first index without a slot.
    for (int i = 0; i < 2000; ++i) slots.take();
    EXPECT_EQ(slots.find(1), first) << "growing moved a slot";
    EXPECT_EQ(*first, "first");
    EXPECT_EQ(slots.find(0), nullptr) << "below the first index";
    EXPECT_EQ(slots.find(2002), nullptr) << "never handed out";
    EXPECT_EQ(slots.used(), 2001u);
    EXPECT_EQ(slots.capacity(), 2999u);
}

}  // namespace
