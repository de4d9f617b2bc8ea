// Regions: HRGN over pixman's regions, and the DC's clip region.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "gdi/objects.h"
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

Region::Region() { pixman_region32_init(&r_); }

Region::Region(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    pixman_region32_init(&r_);
    setRect(left, top, right, bottom);
}

Region::Region(const Region& other) {
    pixman_region32_init(&r_);
    pixman_region32_copy(&r_, other.read());
}

Region& Region::operator=(const Region& other) {
    if (this != &other) pixman_region32_copy(get(), other.read());
    return *this;
}

Region::~Region() { pixman_region32_fini(&r_); }

void Region::settle() const {
    if (!rows_) return;
    std::vector<pixman_box32_t> boxes = rows_->boxes();
    rows_.reset();
    pixman_region32_fini(&r_);
    pixman_region32_init_rects(&r_, boxes.data(), int(boxes.size()));
}

bool Region::empty() const {
    if (rows_) return rows_->empty();
    return !pixman_region32_not_empty(&r_);
}

void Region::setRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    rows_.reset();
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    pixman_region32_fini(&r_);
    if (left == right || top == bottom) pixman_region32_init(&r_);
    else pixman_region32_init_rect(&r_, left, top, unsigned(right - left), unsigned(bottom - top));
}

void Region::unionRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left >= right || top >= bottom) return;
    if (!rows_ && !pixman_region32_not_empty(&r_)) rows_ = std::make_unique<RowSpans>();
    if (rows_ && bottom - top <= kMaxRowsForSpans) {
        rows_->add(left, top, right, bottom);
        return;
    }
    pixman_region32_union_rect(get(), get(), left, top, unsigned(right - left), unsigned(bottom - top));
}

int16_t Region::kind() const {
    if (rows_) return rows_->kind();
    int count = pixman_region32_n_rects(&r_);
    return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace win16::gdi

using namespace win16::gdi;

namespace {

int16_t clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

extern "C" HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    return addObject(RegionObject{Region(left, top, right, bottom)});
}

extern "C" HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) {
        win16::trace("CreateRectRgnIndirect: null rectangle");
        return 0;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

extern "C" void SetRectRgn(HRGN region, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (auto* r = find<RegionObject>(region, "SetRectRgn")) r->region.setRect(left, top, right, bottom);
}

extern "C" int16_t CombineRgn(HRGN dest, HRGN a, HRGN b, int16_t mode) {
    auto* d = find<RegionObject>(dest, "CombineRgn");
    auto* ra = find<RegionObject>(a, "CombineRgn");
    if (!d || !ra) return ERROR;
    if (mode == RGN_COPY) {
        d->region = ra->region;
        return d->region.kind();
    }
    if (mode < RGN_AND || mode > RGN_DIFF) {
        win16::trace("CombineRgn: unknown mode " + std::to_string(mode));
        return ERROR;
    }
    auto* rb = find<RegionObject>(b, "CombineRgn");
    if (!rb) return ERROR;
    // Growing a region by a rectangle, the way masks are built pixel by pixel.
    if (mode == RGN_OR && d == ra && d != rb && rb->region.kind() == SIMPLEREGION) {
        const pixman_box32_t* e = pixman_region32_extents(rb->region.read());
        d->region.unionRect(e->x1, e->y1, e->x2, e->y2);
        return d->region.kind();
    }
    pixman_region32_t* out = d->region.get();
    pixman_region32_t* pa = ra->region.read();
    pixman_region32_t* pb = rb->region.read();
    switch (mode) {
    case RGN_AND: pixman_region32_intersect(out, pa, pb); break;
    case RGN_OR: pixman_region32_union(out, pa, pb); break;
    case RGN_DIFF: pixman_region32_subtract(out, pa, pb); break;
    case RGN_XOR: {
        Region onlyA, onlyB;
        pixman_region32_subtract(onlyA.get(), pa, pb);
        pixman_region32_subtract(onlyB.get(), pb, pa);
        pixman_region32_union(out, onlyA.get(), onlyB.get());
        break;
    }
    }
    return d->region.kind();
}

extern "C" int16_t OffsetRgn(HRGN region, int16_t dx, int16_t dy) {
    auto* r = find<RegionObject>(region, "OffsetRgn");
    if (!r) return ERROR;
    r->region.translate(dx, dy);
    return r->region.kind();
}

extern "C" int16_t GetRgnBox(HRGN region, RECT* box) {
    auto* r = find<RegionObject>(region, "GetRgnBox");
    if (!r || !box) return ERROR;
    if (r->region.empty()) {
        *box = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    const pixman_box32_t* e = pixman_region32_extents(r->region.read());
    *box = RECT{clamp16(e->x1), clamp16(e->y1), clamp16(e->x2), clamp16(e->y2)};
    return r->region.kind();
}

extern "C" BOOL PtInRegion(HRGN region, int16_t x, int16_t y) {
    auto* r = find<RegionObject>(region, "PtInRegion");
    return r && pixman_region32_contains_point(r->region.read(), x, y, nullptr);
}

extern "C" BOOL EqualRgn(HRGN a, HRGN b) {
    auto* ra = find<RegionObject>(a, "EqualRgn");
    auto* rb = find<RegionObject>(b, "EqualRgn");
    return ra && rb && pixman_region32_equal(ra->region.read(), rb->region.read());
}

extern "C" int16_t SelectClipRgn(HDC dc, HRGN region) {
    auto* d = find<DCObject>(dc, "SelectClipRgn");
    if (!d) return ERROR;
    if (region == 0) {
        d->clip.reset();
        return SIMPLEREGION;
    }
    auto* r = find<RegionObject>(region, "SelectClipRgn");
    if (!r) return ERROR;
    d->clip = r->region;
    return d->clip->kind();
}
