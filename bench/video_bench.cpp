// The board's live video and its save, against the 40 ms that one PAL frame
// allows at 25 frames a second.
//
// LiveFrame: what the board does for each frame shown: render the test pattern
// and draw it with SetDIBitsToDevice into a shown child window of a host window.
// HalfSizeFrame: the same at the capture dialog's half size, the frame scaled
// 2:1 into a 384 x 288 child.
// SavePalFrame: "save q FILE" through mciSendString, the new file written,
// synced to disk and renamed into place.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "drivers/sources/test_pattern.h"
#include "drivers/video/frame_scaling.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"
#include "win16/windows.h"

namespace {

void LiveFrame(benchmark::State& state) {
    WNDCLASS wc{};
    wc.lpfnWndProc = MakeProcInstance(DefWindowProc, 0);
    wc.lpszClassName = "VideoBenchHost";
    RegisterClass(&wc);
    HWND host = CreateWindow("VideoBenchHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
    HWND video = CreateWindow("VideoBenchHost", "", WS_CHILD | WS_VISIBLE, 16, 12, 768, 576, host, 1, 0, nullptr);

    auto pattern = drivers::sources::makeTestPattern(768, 576, 25);
    std::vector<uint8_t> rows(pattern->frameBytes());
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = 768;
    info.biHeight = 576;
    info.biPlanes = 1;
    info.biBitCount = 24;
    uint32_t frame = 0;
    for (auto _ : state) {
        pattern->render(frame++, rows);
        HDC dc = GetDC(video);
        int16_t drawn = SetDIBitsToDevice(dc, 0, 0, 768, 576, 0, 0, 0, 576, rows.data(),
                                          reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
        ReleaseDC(video, dc);
        benchmark::DoNotOptimize(drawn);
    }
    DestroyWindow(host);
    UnregisterClass("VideoBenchHost", 0);
    FreeProcInstance(wc.lpfnWndProc);
}
BENCHMARK(LiveFrame)->Unit(benchmark::kMillisecond);

void HalfSizeFrame(benchmark::State& state) {
    WNDCLASS wc{};
    wc.lpfnWndProc = MakeProcInstance(DefWindowProc, 0);
    wc.lpszClassName = "VideoBenchHalfHost";
    RegisterClass(&wc);
    HWND host = CreateWindow("VideoBenchHalfHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 412, 0, 0, 0, nullptr);
    HWND video = CreateWindow("VideoBenchHalfHost", "", WS_CHILD | WS_VISIBLE, 4, 4, 384, 288, host, 1, 0, nullptr);

    auto pattern = drivers::sources::makeTestPattern(768, 576, 25);
    std::vector<uint8_t> rows(pattern->frameBytes());
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = 768;
    info.biHeight = 576;
    info.biPlanes = 1;
    info.biBitCount = 24;
    RECT area{0, 0, 384, 288};
    uint32_t frame = 0;
    for (auto _ : state) {
        pattern->render(frame++, rows);
        HDC dc = GetDC(video);
        drivers::video::drawFrame(dc, area, rows, info);
        ReleaseDC(video, dc);
    }
    DestroyWindow(host);
    UnregisterClass("VideoBenchHalfHost", 0);
    FreeProcInstance(wc.lpfnWndProc);
}
BENCHMARK(HalfSizeFrame)->Unit(benchmark::kMillisecond);

void SavePalFrame(benchmark::State& state) {
    registerStandardDrivers();
    installDefaultDevices();
    char folder[] = "/tmp/qm5-video-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::string file = std::string(folder) + "/frame.bmp";
    if (mciSendString("open vorqm5 alias q", nullptr, 0, 0) != 0) {
        state.SkipWithError("the board does not open");
        return;
    }
    std::string command = "save q " + file;
    for (auto _ : state) {
        DWORD result = mciSendString(command.c_str(), nullptr, 0, 0);
        if (result != 0) state.SkipWithError("save failed");
    }
    mciSendString("close q", nullptr, 0, 0);
    unlink(file.c_str());
    rmdir(folder);
}
BENCHMARK(SavePalFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
