#include "qm5/zeroed_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Small and large (huge-page) blocks alike: zero all over, every byte up to
// the last writable and kept, whatever the size's remainder.
TEST(ZeroedBytes, BlocksOfEverySizeAreZeroAndHoldWhatIsWritten) {
    for (size_t size : {size_t(4096), size_t(1) << 20, (size_t(3) << 20) + 17, size_t(4) << 20,
                        (size_t(2) << 20) + (size_t(300) << 10) + 5}) {
        SCOPED_TRACE(size);
        auto* block = static_cast<uint8_t*>(qm5::allocateZeroed(size));
        EXPECT_TRUE(std::all_of(block, block + size, [](uint8_t b) { return b == 0; }));
        for (size_t i = 0; i < size; ++i) block[i] = uint8_t(i * 13);
        bool same = true;
        for (size_t i = 0; i < size; ++i) same = same && block[i] == uint8_t(i * 13);
        EXPECT_TRUE(same);
        qm5::freeZeroed(block, size);
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM5_MALLOC_IS_ASANS
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QM5_MALLOC_IS_ASANS
#endif

// A block no mapping can hold is refused, not wrapped round to a small one.
// (AddressSanitizer's malloc, which serves large blocks under it, stops the
// program at such a size instead.)
#if !defined(QM5_MALLOC_IS_ASANS)
TEST(ZeroedBytes, ABlockTooLargeForAnyMappingIsRefused) {
    EXPECT_THROW(qm5::allocateZeroed(SIZE_MAX - 4096), std::bad_alloc);
}
#endif

TEST(ZeroedBytes, AGivenValueIsWrittenAndAGrownVectorIsZeroPastItsEnd) {
    qm5::Bytes filled(3 << 20, 0x80);
    EXPECT_TRUE(std::all_of(filled.begin(), filled.end(), [](uint8_t b) { return b == 0x80; }));
    qm5::Bytes grown(10, 7);
    grown.resize(size_t(2) << 20);
    EXPECT_EQ(grown[9], 7);
    EXPECT_TRUE(std::all_of(grown.begin() + 10, grown.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace

namespace {

// Recycled, a block written all over comes back as zeros; one never written
// is not kept, since zeroing it would fault in every page.
TEST(ZeroedBytes, ARecycledBlockComesBackZeroed) {
    qm5::RecycledBlocks recycled;
    const size_t size = size_t(3) << 20;
    void* first = qm5::allocateZeroed(size);
    std::memset(first, 0xA5, size);
    qm5::freeZeroed(first, size);
    auto* again = static_cast<uint8_t*>(qm5::allocateZeroed(size));
    EXPECT_EQ(static_cast<void*>(again), first) << "the freed block was not handed out again";
    EXPECT_TRUE(std::all_of(again, again + size, [](uint8_t b) { return b == 0; }));
    qm5::freeZeroed(again, size);
    qm5::freeZeroed(qm5::allocateZeroed(size), size);  // takes the kept block; frees it again

    void* unwritten = qm5::allocateZeroed(size + 4096);
    qm5::freeZeroed(unwritten, size + 4096);
    void* next = qm5::allocateZeroed(size + 4096);
    auto* bytes = static_cast<uint8_t*>(next);
    EXPECT_TRUE(std::all_of(bytes, bytes + size + 4096, [](uint8_t b) { return b == 0; }));
    qm5::freeZeroed(next, size + 4096);
}

}  // namespace
