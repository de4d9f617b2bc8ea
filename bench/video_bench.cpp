// The board's live video and its save, against the 40 ms that one PAL frame
// allows at 25 frames a second.
//
// LiveFrame: what the board does for each frame shown: deliver the test
// pattern's next frame into the rows of the last one and draw it with
// SetDIBitsToDevice into a shown child window of a host window. Its counter
// memcpys is that time in memcpys of the frame, timed in the same run.
// LiveVideoFrame: the same for a 768 x 576, 25 fps H.264 clip (made by ffmpeg
// at the start): the next frame decoded, converted to 24-bit rows and drawn.
// HalfSizeFrame/W/H: the preview of the capture dialog's half size alone, a
// frame of W x H scaled 2:1 and drawn into a child of half its size; its
// counter memcpys is that time in memcpys of the whole frame.
// PalFrameMemcpy: one memcpy of the same frame's bytes, the yardstick LiveFrame
// is held to (at most ten of them).
// SavePalFrame: "save q FILE" through mciSendString, the new file written,
// synced to disk and renamed into place.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "sources/test_pattern.h"
#include "sources/video_source.h"
#include "video/frame_scaling.h"
#include "win16/mci_driver.h"
#include "win16/mmsystem.h"
#include "win16/windows.h"

namespace {

// The best of many memcpys of `bytes`, warm in the cache as the frame's rows are.
double frameMemcpyNs(size_t bytes) {
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    double best = 1e18;
    for (int i = 0; i < 200; ++i) {
        auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(to.data());
    return best;
}

// A shown host window with a shown child where the video goes, as the capture
// dialog has them; gone with the object.
class VideoWindows {
public:
    VideoWindows(int16_t hostWidth, int16_t hostHeight, RECT child) {
        wc_.lpfnWndProc = MakeProcInstance(DefWindowProc, 0);
        wc_.lpszClassName = kClass;
        RegisterClass(&wc_);
        host_ = CreateWindow(kClass, "host", WS_POPUP | WS_VISIBLE, 0, 0, hostWidth, hostHeight, 0, 0, 0, nullptr);
        video_ = CreateWindow(kClass, "", WS_CHILD | WS_VISIBLE, child.left, child.top, int16_t(child.right - child.left),
                              int16_t(child.bottom - child.top), host_, 1, 0, nullptr);
    }
    ~VideoWindows() {
        DestroyWindow(host_);
        UnregisterClass(kClass, 0);
        FreeProcInstance(wc_.lpfnWndProc);
    }
    VideoWindows(const VideoWindows&) = delete;
    VideoWindows& operator=(const VideoWindows&) = delete;

    HWND video() const { return video_; }

private:
    static constexpr const char* kClass = "VideoBenchHost";
    WNDCLASS wc_{};
    HWND host_ = 0, video_ = 0;
};

// The header of a PAL frame's 24-bit bottom-up rows.
BITMAPINFOHEADER palHeader() {
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = 768;
    info.biHeight = 576;
    info.biPlanes = 1;
    info.biBitCount = 24;
    return info;
}

// One PAL frame drawn into the whole of the video window, as the board paints it.
void drawPalFrame(HWND video, const std::vector<uint8_t>& rows, const BITMAPINFOHEADER& info) {
    HDC dc = GetDC(video);
    int16_t drawn = SetDIBitsToDevice(dc, 0, 0, 768, 576, 0, 0, 0, 576, rows.data(),
                                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ReleaseDC(video, dc);
    benchmark::DoNotOptimize(drawn);
}

void LiveFrame(benchmark::State& state) {
    VideoWindows windows(800, 600, RECT{16, 12, 16 + 768, 12 + 576});
    auto pattern = drivers::sources::makeTestPattern(768, 576, 25);
    std::vector<uint8_t> rows(pattern->frameBytes());
    const BITMAPINFOHEADER info = palHeader();
    double memcpyNs = frameMemcpyNs(rows.size());
    uint32_t frame = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pattern->deliver(frame++, rows);
        drawPalFrame(windows.video(), rows, info);
    }
    double frameNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                     double(state.iterations());
    state.counters["memcpys"] = frameNs / memcpyNs;
}
BENCHMARK(LiveFrame)->Unit(benchmark::kMillisecond);

void PalFrameMemcpy(benchmark::State& state) {
    size_t bytes = drivers::sources::rowStride(768) * 576;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PalFrameMemcpy)->Unit(benchmark::kMillisecond);

void LiveVideoFrame(benchmark::State& state) {
    char folder[] = "/tmp/qm5-video-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    std::string clip = std::string(folder) + "/clip.mp4";
    std::string make = "ffmpeg -v error -f lavfi -i testsrc2=size=768x576:rate=25 -t 20 -c:v libx264 "
                       "-pix_fmt yuv420p " + clip;
    drivers::sources::VideoRequest request;
    request.source = clip;
    std::string why;
    std::unique_ptr<drivers::sources::FrameSource> source;
    if (std::system(make.c_str()) == 0) source = drivers::sources::openVideoSource(request, 25, &why);
    if (!source) {
        state.SkipWithError(("the clip cannot be made or opened: " + why).c_str());
    } else {
        VideoWindows windows(800, 600, RECT{16, 12, 16 + 768, 12 + 576});
        std::vector<uint8_t> rows(source->frameBytes());
        const BITMAPINFOHEADER info = palHeader();
        uint32_t tick = 0;
        for (auto _ : state) {
            source->deliver(tick++, rows);  // the clip plays round
            drawPalFrame(windows.video(), rows, info);
        }
        source.reset();
    }
    unlink(clip.c_str());
    rmdir(folder);
}
// The decoder has threads of its own: the CPU column counts the whole process.
BENCHMARK(LiveVideoFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void HalfSizeFrame(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    RECT area{0, 0, int16_t(width / 2), int16_t(height / 2)};
    VideoWindows windows(int16_t(area.right + 16), int16_t(area.bottom + 124), RECT{4, 4, int16_t(4 + area.right),
                                                                                 int16_t(4 + area.bottom)});
    auto pattern = drivers::sources::makeTestPattern(width, height, 25);
    std::vector<uint8_t> rows(pattern->frameBytes());
    pattern->render(0, rows);
    BITMAPINFOHEADER info = palHeader();
    info.biWidth = width;
    info.biHeight = height;
    double memcpyNs = frameMemcpyNs(rows.size());
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        HDC dc = GetDC(windows.video());
        drivers::video::drawFrame(dc, area, rows, info);
        ReleaseDC(windows.video(), dc);
    }
    double frameNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                     double(state.iterations());
    state.counters["memcpys"] = frameNs / memcpyNs;
}
BENCHMARK(HalfSizeFrame)->Args({768, 576})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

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
