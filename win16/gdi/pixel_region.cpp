// Pixel regions: the row spans a growing region keeps, and the hand-over to
// pixman's bands on the first read.
#include "gdi/pixel_region.h"

#include <algorithm>
#include <string>
#include <map>
#include <utility>
#include <vector>

#include "kernel/injected_faults.h"
#include "kernel/trace.h"

namespace win16::gdi {

// Rows of a region that grows by unions of small rectangles: per row, sorted
// spans that neither overlap nor touch. Besides the rows it keeps what tells the
// region's kind without building it: how many rows hold more than one span, and
// how many rows hold each single span.
class RowSpans {
public:
    using Span = std::pair<int32_t, int32_t>;

    bool empty() const { return rows_.empty(); }

    void add(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        for (int32_t y = top; y < bottom; ++y) {
            std::vector<Span>& spans = rows_[y];
            forget(spans);
            insert(spans, left, right);
            remember(spans);
        }
    }

    int16_t kind() const {
        if (rows_.empty()) return NULLREGION;
        bool contiguous = rows_.rbegin()->first - rows_.begin()->first + 1 == int32_t(rows_.size());
        return contiguous && rowsWithSeveralSpans_ == 0 && singleSpans_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
    }

    std::vector<pixman_box32_t> boxes() const {
        std::vector<pixman_box32_t> out;
        for (const auto& [y, spans] : rows_)
            for (const Span& s : spans) out.push_back({s.first, y, s.second, y + 1});
        return out;
    }

private:
    static void insert(std::vector<Span>& spans, int32_t left, int32_t right) {
        // The first span that ends at or after `left` may touch the new one.
        auto first = std::lower_bound(spans.begin(), spans.end(), left,
                                      [](const Span& s, int32_t x) { return s.second < x; });
        auto last = first;
        while (last != spans.end() && last->first <= right) {
            left = std::min(left, last->first);
            right = std::max(right, last->second);
            ++last;
        }
        first = spans.erase(first, last);
        spans.insert(first, Span{left, right});
    }

    void forget(const std::vector<Span>& spans) {
        if (spans.size() > 1) --rowsWithSeveralSpans_;
        if (spans.size() == 1 && --singleSpans_[spans[0]] == 0) singleSpans_.erase(spans[0]);
    }

    void remember(const std::vector<Span>& spans) {
        if (spans.size() > 1) ++rowsWithSeveralSpans_;
        if (spans.size() == 1) ++singleSpans_[spans[0]];
    }

    std::map<int32_t, std::vector<Span>> rows_;
    std::map<Span, int> singleSpans_;
    int rowsWithSeveralSpans_ = 0;
};

namespace {

// Taller rectangles go to pixman at once: row spans pay per row.
constexpr int32_t kMaxRowsForSpans = 16;

}  // namespace

PixelRegion::PixelRegion() { pixman_region32_init(&r_); }

PixelRegion::PixelRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    pixman_region32_init(&r_);
    setRect(left, top, right, bottom);
}

PixelRegion::PixelRegion(const PixelRegion& other) {
    pixman_region32_init(&r_);
    track(!other.broken() && pixman_region32_copy(&r_, other.read()), "copying a region");
}

PixelRegion& PixelRegion::operator=(const PixelRegion& other) {
    if (this != &other && track(!other.broken() && pixman_region32_copy(get(), other.read()), "copying a region"))
        broken_ = false;
    return *this;
}

PixelRegion::~PixelRegion() { pixman_region32_fini(&r_); }

bool PixelRegion::track(bool done, const char* what) const {
    if (done && !kernel::injectedFailure(testing::FaultPoint::RegionMemory)) return true;
    if (!broken_) trace(std::string("region: out of memory ") + what + "; the region is broken");
    broken_ = true;
    rows_.reset();
    pixman_region32_fini(&r_);
    pixman_region32_init(&r_);
    return false;
}

void PixelRegion::settle() const {
    if (!rows_) return;
    std::vector<pixman_box32_t> boxes = rows_->boxes();
    rows_.reset();
    pixman_region32_fini(&r_);
    track(pixman_region32_init_rects(&r_, boxes.data(), int(boxes.size())), "building a region");
}

bool PixelRegion::empty() const {
    if (rows_) return rows_->empty();
    return !pixman_region32_not_empty(&r_);
}

void PixelRegion::setRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    rows_.reset();
    broken_ = false;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    pixman_region32_fini(&r_);
    if (left == right || top == bottom) pixman_region32_init(&r_);
    else pixman_region32_init_rect(&r_, left, top, unsigned(right - left), unsigned(bottom - top));
}

void PixelRegion::unionRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left >= right || top >= bottom || broken_) return;
    if (!rows_ && !pixman_region32_not_empty(&r_)) rows_ = std::make_unique<RowSpans>();
    if (rows_ && bottom - top <= kMaxRowsForSpans) {
        rows_->add(left, top, right, bottom);
        return;
    }
    track(pixman_region32_union_rect(get(), get(), left, top, unsigned(right - left), unsigned(bottom - top)),
          "adding a rectangle to a region");
}

int16_t PixelRegion::kind() const {
    if (broken_) return ERROR;
    if (rows_) return rows_->kind();
    int count = pixman_region32_n_rects(&r_);
    return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace win16::gdi
