// Owner-drawn decorations. Nothing is cached: every draw loads its bitmaps,
// builds its mask region and frees everything again before it returns, except
// the clip region, which stays selected in the item's DC.
//
// Coordinates are signed 16-bit and every division truncates toward zero, as
// the original computed them; the casts to int16_t keep that arithmetic.
#include "ui/decorations.h"
#include "host/locked_memory.h"
#include "host/module_data.h"

#define shadowColour RGB(128, 128, 128)
#define highlightColour RGB(255, 255, 255)

// The region's bit index is 16-bit: larger stretched masks are drawn unclipped.
#define maskBitLimit 32767L

void DrawItemDispatch(HWND dialog, FarPtr<DRAWITEMSTRUCT> item)
{
    RECT rect;
    UINT id;

    if (dialog == 0 || item == nullptr)
        return;
    if ((item->itemAction & ODA_DRAWENTIRE) == 0)
        return;

    id = item->CtlID;
    rect = item->rcItem;
    switch ((id >> 8) & 0x0F) {
    case decorationKindRaisedBox:
        DrawRaisedBox(dialog, item->hDC, &rect, id);
        break;
    case decorationKindBitmap:
        DrawMaskedBitmap(dialog, item->hDC, &rect, id);
        break;
    default:
        break;
    }
}

static void DrawLine(HDC dc, int16_t fromX, int16_t fromY, int16_t toX, int16_t toY)
{
    MoveTo(dc, fromX, fromY);
    LineTo(dc, toX, toY);
}

void DrawRaisedBox(HWND dialog, HDC dc, const RECT* item, UINT id)
{
    HPEN shadowPen;
    HPEN highlightPen;
    HGDIOBJ previousPen;
    int16_t inset;
    int16_t l, t, r, b;

    if (dialog == 0)
        return;

    shadowPen = CreatePen(PS_SOLID, 1, shadowColour);
    highlightPen = CreatePen(PS_SOLID, 1, highlightColour);
    previousPen = SelectObject(dc, shadowPen);

    inset = 0;
    if (id & decorationFrameOrFill) {
        inset = 1;
        FrameRect(dc, item, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
    l = (int16_t)(item->left + inset);
    t = (int16_t)(item->top + inset);
    r = (int16_t)(item->right - inset);
    b = (int16_t)(item->bottom - inset);

    // LineTo leaves its end point unpainted, so each line ends one past its last pixel.
    DrawLine(dc, r - 1, t, r - 1, b);
    DrawLine(dc, r - 2, t + 1, r - 2, b - 1);
    DrawLine(dc, l, b - 1, r, b - 1);
    DrawLine(dc, l + 1, b - 2, r - 1, b - 2);

    SelectObject(dc, highlightPen);
    DrawLine(dc, l, t, l, b - 1);
    DrawLine(dc, l + 1, t + 1, l + 1, b - 2);
    DrawLine(dc, l, t, r - 1, t);
    DrawLine(dc, l + 1, t + 1, r - 2, t + 1);

    SelectObject(dc, previousPen);
    DeleteObject(shadowPen);
    DeleteObject(highlightPen);
}

// Doubles the picture while it stands clear of the item's left and top edges,
// then halves it until it crosses neither. A step that would change nothing (a
// 1 x 1 picture growing, a side below 4 pixels shrinking) ends its loop, which
// would otherwise never end.
static void FitByPowersOfTwo(const RECT* item, RECT* target)
{
    int16_t sx, sy;

    while (item->left < target->left && item->top < target->top) {
        sx = (int16_t)(target->right - target->left) / 2;
        sy = (int16_t)(target->bottom - target->top) / 2;
        if (sx == 0 && sy == 0)
            break;
        target->left = (int16_t)(target->left - sx);
        target->right = (int16_t)(target->right + sx);
        target->top = (int16_t)(target->top - sy);
        target->bottom = (int16_t)(target->bottom + sy);
    }
    while (item->left > target->left || item->top > target->top) {
        sx = (int16_t)(target->right - target->left) / 4;
        sy = (int16_t)(target->bottom - target->top) / 4;
        if (sx == 0 && sy == 0)
            break;
        target->left = (int16_t)(target->left + sx);
        target->right = (int16_t)(target->right - sx);
        target->top = (int16_t)(target->top + sy);
        target->bottom = (int16_t)(target->bottom - sy);
    }
}

// Stretches the mask of bitmap `id` to the target and makes its black pixels
// the clip region of `dc`. Without a mask the clipping is left as it is; a
// mask that cannot be turned into a region leaves the item unclipped.
static void ClipToMask(HDC dc, UINT id, const RECT* target, int16_t bw, int16_t bh)
{
    HBITMAP mask;
    HBITMAP stretched;
    HDC maskDC;
    HDC stretchedDC;
    HGDIOBJ previousMask;
    HGDIOBJ previousStretched;
    HRGN region;
    int16_t w, h;

    mask = LoadBitmap(moduleData.moduleInstance, MAKEINTRESOURCE(id | decorationMaskBit));
    if (mask == 0)
        return;

    w = (int16_t)(target->right - target->left);
    h = (int16_t)(target->bottom - target->top);
    region = 0;
    stretched = CreateBitmap(w, h, 1, 1, NULL);
    if (stretched != 0) {
        maskDC = CreateCompatibleDC(dc);
        stretchedDC = CreateCompatibleDC(dc);
        previousMask = SelectObject(maskDC, mask);
        previousStretched = SelectObject(stretchedDC, stretched);
        StretchBlt(stretchedDC, 0, 0, w, h, maskDC, 0, 0, bw, bh, SRCCOPY);
        SelectObject(maskDC, previousMask);
        SelectObject(stretchedDC, previousStretched);
        DeleteDC(maskDC);
        DeleteDC(stretchedDC);

        region = BuildMaskRegion(stretched);
        if (region != 0)
            OffsetRgn(region, target->left, target->top);
    }
    SelectClipRgn(dc, region);

    if (region != 0)
        DeleteObject(region);
    DeleteObject(mask);
    if (stretched != 0)
        DeleteObject(stretched);
}

void DrawMaskedBitmap(HWND dialog, HDC dc, const RECT* item, UINT id)
{
    HBITMAP picture;
    HDC memoryDC;
    HGDIOBJ previousPicture;
    BITMAP info;
    RECT target;
    int16_t bw, bh;

    if (dialog == 0)
        return;

    picture = LoadBitmap(moduleData.moduleInstance, MAKEINTRESOURCE(id));
    if (picture == 0)
        return;
    info.bmWidth = 0;
    info.bmHeight = 0;
    GetObject(picture, sizeof(info), &info);
    bw = info.bmWidth;
    bh = info.bmHeight;

    // Centred on the item's size; its own left and top are not added (they are
    // 0 for an owner-drawn button).
    target.left = (int16_t)(item->right - item->left - bw) / 2;
    target.top = (int16_t)(item->bottom - item->top - bh) / 2;
    target.right = (int16_t)(target.left + bw);
    target.bottom = (int16_t)(target.top + bh);

    if (id & decorationFit)
        FitByPowersOfTwo(item, &target);
    if (id & decorationFrameOrFill)
        target = *item;

    memoryDC = CreateCompatibleDC(dc);
    previousPicture = SelectObject(memoryDC, picture);

    ClipToMask(dc, id, &target, bw, bh);
    StretchBlt(dc, target.left, target.top, (int16_t)(target.right - target.left),
               (int16_t)(target.bottom - target.top), memoryDC, 0, 0, bw, bh, SRCCOPY);

    SelectObject(memoryDC, previousPicture);
    DeleteDC(memoryDC);
    DeleteObject(picture);
}

HRGN BuildMaskRegion(HBITMAP mask)
{
    BITMAP info;
    HRGN pixel;
    HRGN result;
    FarPtr<BYTE> bits;
    int16_t w, h, x, y;
    int16_t wordsPerRow;
    int16_t rowBits;
    WORD size;

    if (mask == 0)
        return 0;
    if (GetObject(mask, sizeof(info), &info) == 0)
        return 0;
    w = info.bmWidth;
    h = info.bmHeight;
    wordsPerRow = (int16_t)((w + 15) / 16);
    if (w < 0 || h < 0 || (LONG)wordsPerRow * 16 * h > maskBitLimit)
        return 0;

    pixel = CreateRectRgn(0, 0, 1, 1);
    result = CreateRectRgn(0, 0, (int16_t)(w + 1), (int16_t)(h + 1));
    SetRectRgn(result, 0, 0, 0, 0);
    if (w == 0 || h == 0) {
        DeleteObject(pixel);
        return result;
    }

    size = (WORD)(wordsPerRow * h * 2);
    bits = far_cast<BYTE>(AllocLocked(size));
    // Bits that cannot be had in full would make a random shape: unclipped is sound.
    if (bits == nullptr || GetBitmapBits(mask, size, bits.get()) != (LONG)size) {
        FreeLocked(bits);
        DeleteObject(pixel);
        DeleteObject(result);
        return 0;
    }

    rowBits = (int16_t)(wordsPerRow * 16);
    for (x = 0; x < w; x++) {
        for (y = 0; y < h; y++) {
            if (TestMaskBit(bits.get(), (int16_t)(y * rowBits + x)) == 0) {
                SetRectRgn(pixel, x, y, (int16_t)(x + 1), (int16_t)(y + 1));
                CombineRgn(result, result, pixel, RGN_OR);
            }
        }
    }

    DeleteObject(pixel);
    FreeLocked(bits);
    return result;
}

BYTE TestMaskBit(const BYTE* bits, int16_t n)
{
    return (BYTE)(bits[n / 8] & (0x80 >> (n % 8)));
}
