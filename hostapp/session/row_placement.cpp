#include "qm5host/row_placement.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The C library's header is C; GCC takes its _Bool in C++, clang does not.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif
#endif

#include "win16/faults.h"

namespace qm5host {

namespace {

// Blue, green, red to red, green, blue: the module's own layout, and so the one
// nearly every delivery has. Five pixels a shuffle; the 16th byte of each store
// is written over by the next, and the last pixels go one by one, so nothing
// past the row is touched. Built twice on x86-64, for SSSE3's byte shuffle and
// for the baseline. The plain byte loop, which the compiler does not vectorise,
// made the row placement 3.9 times the Continue loop (continue_bench; goal 1.5).
template <bool kShuffle>
inline void swapRedAndBlueWith(const uint8_t* __restrict from, uint8_t* __restrict to, size_t count) {
    typedef uint8_t Bytes16 __attribute__((vector_size(16)));
    size_t x = 0;
    if constexpr (kShuffle) {
        for (; x + 6 <= count; x += 5) {
            Bytes16 pixels;
            std::memcpy(&pixels, from + 3 * x, sizeof pixels);
#if defined(__clang__)
            pixels = __builtin_shufflevector(pixels, pixels, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
#else
            const Bytes16 order = {2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15};
            pixels = __builtin_shuffle(pixels, order);
#endif
            std::memcpy(to + 3 * x, &pixels, sizeof pixels);
        }
    }
    for (; x < count; ++x) {
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && defined(CPU_FEATURE_ACTIVE)
[[gnu::target("ssse3")]] void swapRedAndBlueSsse3(const uint8_t* from, uint8_t* to, size_t count) {
    swapRedAndBlueWith<true>(from, to, count);
}

// The C library has asked the processor already; the compiler's own dispatch
// (target_clones) asks it again in every process, and each question traps to
// the hypervisor in a virtual machine, some 5 us apiece.
void swapRedAndBlue(const uint8_t* from, uint8_t* to, size_t count) {
    static const bool shuffle = CPU_FEATURE_ACTIVE(SSSE3);
    if (shuffle) swapRedAndBlueSsse3(from, to, count);
    else swapRedAndBlueWith<false>(from, to, count);
}
#else
void swapRedAndBlue(const uint8_t* from, uint8_t* to, size_t count) {
    swapRedAndBlueWith<true>(from, to, count);
}
#endif

bool packedAs(size_t step, std::span<const SampleRoute> routes, const int (&planes)[3]) {
    if (step != 3 || routes.size() != 3) return false;
    for (size_t s = 0; s < 3; ++s)
        if (routes[s].from != s || routes[s].to != planes[s]) return false;
    return true;
}

// The bytes that `data` may be read from: those of its global block from the
// pointer's offset on. 0 when it points into no live block.
uint64_t bytesBehind(FarPtr<BYTE> data) {
    DWORD handle = GlobalHandle(data.selector());
    if (!handle) return 0;
    DWORD size = GlobalSize(LOWORD(handle));
    return data.offset() < size ? size - data.offset() : 0;
}

}  // namespace

void placePixels(const uint8_t* from, size_t step, std::span<const SampleRoute> routes, uint8_t* to, size_t count) {
    if (packedAs(step, routes, {0, 1, 2})) {
        std::memcpy(to, from, 3 * count);
        return;
    }
    if (packedAs(step, routes, {2, 1, 0})) {
        swapRedAndBlue(from, to, count);
        return;
    }
    for (size_t x = 0; x < count; ++x)
        for (const SampleRoute& route : routes) to[3 * x + size_t(route.to)] = from[x * step + route.from];
}

ReceivedSamples::ReceivedSamples(int width, int height, int planes)
    : width_(width),
      planes_(planes),
      wordsPerRow_((size_t(width) + 63) / 64),
      total_(uint64_t(width) * uint64_t(height) * uint64_t(planes)),
      rows_(size_t(height) * size_t(planes), RowState::Empty) {}

uint64_t ReceivedSamples::mark(int row, int plane, int left, int right) {
    const size_t at = size_t(row) * size_t(planes_) + size_t(plane);
    RowState& state = rows_[at];
    if (state == RowState::Full || left >= right) return 0;
    const bool whole = left == 0 && right == width_;
    if (state == RowState::Empty && whole) {
        state = RowState::Full;
        return uint64_t(width_);
    }
    if (bits_.empty()) bits_.assign(wordsPerRow_ * rows_.size(), 0);
    uint64_t* words = &bits_[at * wordsPerRow_];
    uint64_t fresh = 0;
    for (int x = left; x < right;) {
        const int bit = x % 64;
        const int n = std::min(64 - bit, right - x);
        const uint64_t span = (n == 64 ? ~uint64_t(0) : ((uint64_t(1) << n) - 1)) << bit;
        uint64_t& word = words[size_t(x) / 64];
        fresh += uint64_t(std::popcount(span & ~word));
        word |= span;
        x += n;
    }
    state = whole ? RowState::Full : RowState::Partial;
    return fresh;
}

ImageAssembly::ImageAssembly(int width, int height, RowDone rowDone)
    : image_{width, height, {}},
      received_(width, height, kPlanes),
      missing_(received_.total()),
      rowDone_(std::move(rowDone)) {
    if (rowDone_) rowMissing_.assign(size_t(height), uint32_t(width) * kPlanes);
    else image_.pixels.resize(size_t(missing_));
}

uint8_t* ImageAssembly::rowBytes(int y) {
    const size_t rowSize = size_t(image_.width) * kPlanes;
    if (!rowDone_) return image_.pixels.data() + size_t(y) * rowSize;
    std::vector<uint8_t>& row = openRows_[y];
    if (row.empty()) row.resize(rowSize);
    return row.data();
}

void ImageAssembly::rowReceived(int y, uint64_t fresh) {
    missing_ -= fresh;
    if (!rowDone_ || fresh == 0) return;
    rowMissing_[size_t(y)] -= uint32_t(fresh);
    if (rowMissing_[size_t(y)] != 0) return;
    auto row = openRows_.find(y);
    rowDone_(y, row->second);
    openRows_.erase(row);
}

// Plane p of loPlane..hiPlane is the module's; its sample of a pixel lies
// (p - loPlane) * planeBytes on from the pixel's first byte and is the host's
// plane planeMap[p]. So the module's blue, green, red bytes with planeMap 2, 1, 0
// become red, green, blue.
std::string ImageAssembly::place(const AcquireRecord& r) {
    const HostRect& rect = r.theRect;
    auto rectText = [&] {
        return "theRect (top " + std::to_string(rect.top) + ", left " + std::to_string(rect.left) + ", bottom " +
               std::to_string(rect.bottom) + ", right " + std::to_string(rect.right) + ")";
    };
    if (rect.top < 0 || rect.left < 0 || rect.bottom > image_.height || rect.right > image_.width)
        return rectText() + " reaches outside the " + std::to_string(image_.width) + " x " +
               std::to_string(image_.height) + " image";
    if (rect.top >= rect.bottom || rect.left >= rect.right)
        return rectText() + " is empty, but data is not null";
    if (r.loPlane > r.hiPlane || r.hiPlane >= kPlanes)
        return "planes " + std::to_string(r.loPlane) + " to " + std::to_string(r.hiPlane) +
               " are not within the image's planes 0 to 2";
    bool mapped[kPlanes] = {};
    for (int p = r.loPlane; p <= r.hiPlane; ++p) {
        WORD to = r.planeMap[p];
        if (to >= kPlanes) return "planeMap[" + std::to_string(p) + "] is " + std::to_string(to) + ", not a plane";
        if (mapped[to]) return "planeMap sends two planes to plane " + std::to_string(to);
        mapped[to] = true;
    }
    const int rows = rect.bottom - rect.top;
    const int cols = rect.right - rect.left;
    const int samples = r.hiPlane - r.loPlane + 1;
    if (r.colBytes == 0 && cols > 1) return "colBytes is 0, so every pixel of a row would be the same";
    if (r.rowBytes <= 0 && rows > 1) return "rowBytes is " + std::to_string(r.rowBytes) + ", not a row step";
    if (r.planeBytes <= 0 && samples > 1)
        return "planeBytes is " + std::to_string(r.planeBytes) + ", not a step from one sample to the next";

    const uint64_t extent = uint64_t(rows - 1) * uint64_t(rows > 1 ? r.rowBytes : 0) +
                            uint64_t(cols - 1) * r.colBytes +
                            uint64_t(samples - 1) * uint64_t(samples > 1 ? r.planeBytes : 0) + 1;
    if (r.data.isNull()) return "data is null";
    const uint64_t available = bytesBehind(r.data);
    if (available == 0) return "data points into no memory block";
    if (extent > available)
        return "the description reaches " + std::to_string(extent) + " bytes from data, but its block holds only " +
               std::to_string(available) + " bytes from there";

    const BYTE* bytes = nullptr;
    try {
        win16::FaultTrap trap;
        bytes = static_cast<const BYTE*>(Win16ResolveFarPointer(r.data.value(), 0, DWORD(extent)));
    } catch (const win16::GeneralProtectionFault& fault) {
        return "data cannot be read: " + fault.fault.what;
    }

    SampleRoute routes[kPlanes];
    for (int s = 0; s < samples; ++s)
        routes[s] = {size_t(s) * size_t(samples > 1 ? r.planeBytes : 0), int(r.planeMap[r.loPlane + s])};
    for (int row = 0; row < rows; ++row) {
        const BYTE* rowStart = bytes + size_t(row) * size_t(rows > 1 ? r.rowBytes : 0);
        const int y = rect.top + row;
        // A row already handed on is the host's; more of it changes nothing.
        if (rowDone_ && rowMissing_[size_t(y)] == 0) continue;
        uint8_t* to = rowBytes(y) + size_t(rect.left) * kPlanes;
        placePixels(rowStart, r.colBytes, std::span(routes, size_t(samples)), to, size_t(cols));
        uint64_t fresh = 0;
        for (int s = 0; s < samples; ++s) fresh += received_.mark(y, routes[s].to, rect.left, rect.right);
        rowReceived(y, fresh);
    }
    return {};
}

}  // namespace qm5host
