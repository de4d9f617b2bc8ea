#include "video/frame_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace {

using drivers::video::frameOfSize;
using drivers::video::keepUnwrittenFrame;

bool allZero(const drivers::video::FrameBytes& frame) {
    std::span<const uint8_t> bytes = frame;
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// A frame nobody wrote into serves the next device of its size, its pages
// made ready meanwhile; a written one never comes back, and a device of
// another size gets a frame of its own. Every frame handed out is all zeros.
TEST(FrameBytes, OnlyAnUnwrittenFrameServesTheNextDeviceOfItsSize) {
    const size_t size = size_t(3) << 20;
    auto measured = frameOfSize(size);
    measured->prefault();
    const uint8_t* block = std::span<const uint8_t>(*measured).data();
    keepUnwrittenFrame(std::move(measured));

    auto shown = frameOfSize(size);
    EXPECT_EQ(std::span<const uint8_t>(*shown).data(), block) << "the unwritten frame was not used again";
    EXPECT_TRUE(allZero(*shown));
    std::span<uint8_t> rows = shown->writable();
    std::fill(rows.begin(), rows.end(), uint8_t(0x77));
    keepUnwrittenFrame(std::move(shown));

    auto next = frameOfSize(size);
    EXPECT_TRUE(allZero(*next)) << "a written frame came back";
    keepUnwrittenFrame(std::move(next));
    auto other = frameOfSize(size + 4096);
    EXPECT_EQ(other->size(), size + 4096);
    EXPECT_TRUE(allZero(*other));
}

// A frame readied before any device opens serves the first one of its size, once.
TEST(FrameBytes, AReadiedFrameServesTheFirstDeviceOfItsSize) {
    const size_t size = (size_t(2) << 20) + 8192;
    drivers::video::readyFrameOfSize(size);
    auto first = frameOfSize(size);
    const uint8_t* block = std::span<const uint8_t>(*first).data();
    EXPECT_TRUE(allZero(*first));
    keepUnwrittenFrame(std::move(first));
    drivers::video::readyFrameOfSize(size);  // one is kept already
    EXPECT_EQ(std::span<const uint8_t>(*frameOfSize(size)).data(), block);
}

}  // namespace
