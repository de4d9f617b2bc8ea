// Rectangle helpers. A rectangle's right and bottom edges are exclusive; one
// whose right <= left or bottom <= top is empty, however it got so.
#include <algorithm>

#include "win16/windows.h"

namespace {

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

extern "C" void SetRect(RECT* rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (rect) *rect = RECT{left, top, right, bottom};
}

extern "C" void SetRectEmpty(RECT* rect) {
    if (rect) *rect = RECT{0, 0, 0, 0};
}

extern "C" void CopyRect(RECT* dest, const RECT* src) {
    if (dest && src) *dest = *src;
}

extern "C" BOOL IsRectEmpty(const RECT* rect) { return !rect || empty(*rect); }

extern "C" BOOL PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}

// Coordinates wrap at 16 bits, as they did on the original.
extern "C" void OffsetRect(RECT* rect, int16_t dx, int16_t dy) {
    if (!rect) return;
    rect->left = int16_t(rect->left + dx);
    rect->right = int16_t(rect->right + dx);
    rect->top = int16_t(rect->top + dy);
    rect->bottom = int16_t(rect->bottom + dy);
}

extern "C" void InflateRect(RECT* rect, int16_t dx, int16_t dy) {
    if (!rect) return;
    rect->left = int16_t(rect->left - dx);
    rect->right = int16_t(rect->right + dx);
    rect->top = int16_t(rect->top - dy);
    rect->bottom = int16_t(rect->bottom + dy);
}

// An empty intersection leaves dest all zeros and answers FALSE.
extern "C" BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (empty(*a) || empty(*b) || empty(r)) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

// Empty rectangles take no part; two empty ones give an empty (all zero) result.
extern "C" BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    bool aEmpty = empty(*a), bEmpty = empty(*b);
    if (aEmpty && bEmpty) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (aEmpty) *dest = *b;
    else if (bEmpty) *dest = *a;
    else
        *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                     std::max(a->bottom, b->bottom)};
    return TRUE;
}

extern "C" BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
           a->bottom == b->bottom;
}
