// BuildMaskRegion: one combine per black pixel of the stretched mask, on every
// draw of a masked decoration. Measured on the module's logo mask (as the About
// box draws it, and at its own 32 x 32) and on the largest mask the region can
// take, 256 x 127, with n and 4n black pixels scattered or in stripes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/module_data.h"
#include "ui/decorations.h"
#include "win16/automation.h"
#include "win16/windows.h"

namespace {

HINSTANCE moduleInstance() {
    static HINSTANCE instance = LoadLibrary(QM5_BIN_DIR "/QM5Capt.8ba");
    return instance;
}

BOOL plainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The logo's item in the About box, in pixels, as the dialog manager lays it out.
RECT logoItem() {
    RECT item{0, 0, 0, 0};
    FARPROC procedure = MakeProcInstance(plainDialogProc, moduleInstance());
    win16::automation::setIdleHook([&](HWND box) {
        GetClientRect(GetDlgItem(box, 8806), &item);
        EndDialog(box, 0);
    });
    DialogBox(moduleInstance(), "AboutBox", 0, procedure);
    win16::automation::setIdleHook({});
    FreeProcInstance(procedure);
    return item;
}

// The size the fit gives a w x h picture in the item: doubled while it stands
// clear of the item's edges, then halved until it fits.
void fittedSize(const RECT& item, int16_t* w, int16_t* h) {
    int16_t iw = item.right - item.left, ih = item.bottom - item.top;
    while (*w < iw && *h < ih && (*w > 1 || *h > 1)) *w *= 2, *h *= 2;
    while ((*w > iw || *h > ih) && (*w >= 4 || *h >= 4)) *w /= 2, *h /= 2;
}

// The logo's mask stretched to w x h, as DrawMaskedBitmap stretches it.
HBITMAP stretchedLogoMask(int16_t w, int16_t h) {
    HBITMAP mask = LoadBitmap(moduleInstance(), MAKEINTRESOURCE(25190));
    HBITMAP stretched = CreateBitmap(w, h, 1, 1, nullptr);
    HDC from = CreateCompatibleDC(0);
    HDC to = CreateCompatibleDC(0);
    HGDIOBJ oldFrom = SelectObject(from, mask);
    HGDIOBJ oldTo = SelectObject(to, stretched);
    StretchBlt(to, 0, 0, w, h, from, 0, 0, 32, 32, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    DeleteObject(mask);
    return stretched;
}

void run(benchmark::State& state, HBITMAP mask) {
    if (!mask) {
        state.SkipWithError("no mask bitmap");
        return;
    }
    for (auto _ : state) {
        HRGN region = BuildMaskRegion(mask);
        if (!region) {
            state.SkipWithError("BuildMaskRegion gave no region");
            break;
        }
        DeleteObject(region);
    }
    DeleteObject(mask);
}

void LogoAsDrawn(benchmark::State& state) {
    int16_t w = 32, h = 32;
    fittedSize(logoItem(), &w, &h);
    state.SetLabel(std::to_string(w) + " x " + std::to_string(h));
    run(state, stretchedLogoMask(w, h));
}

void LogoAt32(benchmark::State& state) { run(state, stretchedLogoMask(32, 32)); }

// Black pixels are 0 bits; the mask starts all white.
HBITMAP largestMask(int black, bool striped) {
    const int width = 256, height = 127, rowBytes = width / 8;
    std::vector<BYTE> bits(rowBytes * height, 0xFF);
    auto setBlack = [&](int x, int y) { bits[y * rowBytes + x / 8] &= BYTE(~(0x80 >> (x % 8))); };
    if (striped) {
        // Whole rows, every other one from the top (4n = 8000 reaches row 62).
        for (int i = 0; i < black; ++i) setBlack(i % width, 2 * (i / width));
    } else {
        std::mt19937 random(12345);
        std::vector<int> order(width * height);
        for (int i = 0; i < width * height; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (int i = 0; i < black; ++i) setBlack(order[i] % width, order[i] / width);
    }
    return CreateBitmap(width, height, 1, 1, bits.data());
}

void Scattered(benchmark::State& state) {
    state.counters["black"] = double(state.range(0));
    run(state, largestMask(int(state.range(0)), false));
}

void Striped(benchmark::State& state) {
    state.counters["black"] = double(state.range(0));
    run(state, largestMask(int(state.range(0)), true));
}

}  // namespace

BENCHMARK(LogoAsDrawn)->Unit(benchmark::kMicrosecond);
BENCHMARK(LogoAt32)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scattered)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Striped)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
