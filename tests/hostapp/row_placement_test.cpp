#include "qm5host/row_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qm5host;

// The fast layouts against the sample-by-sample rule, at every width around
// the shuffles' five-pixel steps, with sentinels on both sides of the row.
TEST(RowPlacement, EveryLayoutPlacesWhatTheRuleSaysAndNothingBeyondTheRow) {
    // A pixel takes step bytes in the source and three in the result; each route copies one source
    // byte to one result byte. The single route of "one plane" must leave the other two bytes of a
    // pixel as they were.
    struct Layout {
        const char* name;
        size_t step;
        std::vector<SampleRoute> routes;
    } layouts[] = {
        {"blue green red", 3, {{0, 2}, {1, 1}, {2, 0}}},
        {"red green blue", 3, {{0, 0}, {1, 1}, {2, 2}}},
        {"padded to four bytes", 4, {{1, 2}, {2, 1}, {3, 0}}},
        {"one plane", 3, {{1, 1}}},
        {"green blue red", 3, {{0, 1}, {1, 2}, {2, 0}}},
    };
    constexpr uint8_t kSentinel = 0x55;
    for (const Layout& layout : layouts) {
        for (size_t count = 1; count <= 23; ++count) {
            std::vector<uint8_t> from(count * layout.step);
            for (size_t i = 0; i < from.size(); ++i) from[i] = uint8_t(i * 13 + 1);
            // The 32 extra bytes are 16 sentinels before the row and 16 after it.
            std::vector<uint8_t> expected(count * 3 + 32, kSentinel);
            for (size_t x = 0; x < count; ++x)
                for (const SampleRoute& r : layout.routes) expected[16 + 3 * x + size_t(r.to)] = from[x * layout.step + r.from];
            std::vector<uint8_t> got(expected.size(), kSentinel);
            placePixels(from.data(), layout.step, layout.routes, got.data() + 16, count);
            EXPECT_EQ(got, expected) << layout.name << ", " << count << " pixels";
        }
    }
}

TEST(RowPlacement, ReceivedSamplesCountEachSampleOnce) {
    ReceivedSamples received(130, 2, 3);
    EXPECT_EQ(received.total(), 130u * 2 * 3);
    EXPECT_EQ(received.mark(1, 2, 0, 130), 130u);
    EXPECT_EQ(received.mark(1, 2, 60, 70), 0u) << "marked again";
    EXPECT_EQ(received.mark(1, 1, 60, 70), 10u) << "another plane";
    // Columns 63 to 128 are 1 + 64 + 1 samples over three words.
    EXPECT_EQ(received.mark(0, 2, 63, 129), 66u) << "another row, across two word edges";
    // 66 of the 130 are marked already, which leaves 64.
    EXPECT_EQ(received.mark(0, 2, 0, 130), 64u);
    EXPECT_EQ(received.mark(0, 0, 64, 128), 64u) << "one whole word";
    EXPECT_EQ(received.mark(0, 0, 5, 5), 0u) << "no columns";
    EXPECT_EQ(received.mark(1, 1, 0, 130), 120u) << "a whole row over a part of it";
    EXPECT_EQ(received.mark(1, 1, 0, 1), 0u);
}

}  // namespace
