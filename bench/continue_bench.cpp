// The delivery of a captured frame, against the least it could cost.
//
// ContinueLoop: the checks of the saved bitmap, one Continue per row until the
// image ends, then Finish, as the host drives them. ReadWhole: one read() of
// the same file into one buffer. Their ratio is what the row-by-row protocol
// costs on top of getting the bytes off the disk (the page cache, here).
// RowPlacement: the host's side of the same frame, each row as the module
// describes it checked and placed into a fresh image (zeroed, in the block
// the last one left, as a capture's image takes the frame's); its ratio to
// ContinueLoop is what the host adds to the module's delivery.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acquire/captured_bitmap.h"
#include "acquire/phases.h"
#include "host/module_data.h"
#include "host/describe_image.h"
#include "qm5/plugin_interface.h"
#include "qm5/zeroed_bytes.h"
#include "qm5host/row_placement.h"

namespace {

WORD neverAbort() { return 0; }
void ignoreProgress(LONG, LONG) {}

std::string writeBitmap(int width, int height) {
    // One name per process, so that benches run side by side never share a file.
    std::string path = "/tmp/qm5-continue-bench-" + std::to_string(getpid()) + "-" + std::to_string(width) + "x" +
                       std::to_string(height) + ".BMP";
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = stride * uint32_t(height);
    std::vector<uint8_t> file(54 + imageBytes);
    auto put16 = [&](size_t at, uint32_t v) { file[at] = uint8_t(v); file[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, imageBytes);
    for (uint32_t i = 0; i < imageBytes; ++i) file[54 + i] = uint8_t(i * 7);
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    return path;
}

struct Host {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(AcquireRecord));
    FarPtr<AcquireRecord> record = far_cast<AcquireRecord>(GlobalLock(block));
    FARPROC abortProc = MakeProcInstance(neverAbort, 0);
    FARPROC progressProc = MakeProcInstance(ignoreProgress, 0);
    Host() {
        record->abortProc = HostAbortProc::fromProc(abortProc);
        record->progressProc = HostProgressProc::fromProc(progressProc);
    }
    ~Host() {
        FreeProcInstance(progressProc);
        FreeProcInstance(abortProc);
        GlobalUnlock(block);
        GlobalFree(block);
    }
};

void ContinueLoop(benchmark::State& state) {
    const std::string path = writeBitmap(int(state.range(0)), int(state.range(1)));
    Host host;
    long rows = 0;
    for (auto _ : state) {
        moduleData.hostBlock = host.record;
        std::memset(static_cast<void*>(&moduleData.persistent), 0, sizeof moduleData.persistent);
        // Finish deletes the bitmap and its TMP twin: point it at a name it may delete.
        std::snprintf(moduleData.persistent.tempFileName, sizeof moduleData.persistent.tempFileName, "%s",
                      path.c_str());
        OpenCapturedBitmap();
        if (moduleData.pendingResult != 0) {
            state.SkipWithError("the bitmap was refused");
            break;
        }
        do {
            Continue();
            ++rows;
        } while (moduleData.pendingResult == 0 && host.record->data);
        moduleData.persistent.tempFileName[0] = '\0';  // keep the file for the next round
        Finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(state.range(0) * 3 * state.range(1)));
    std::remove(path.c_str());
}

void ReadWhole(benchmark::State& state) {
    const std::string path = writeBitmap(int(state.range(0)), int(state.range(1)));
    std::vector<uint8_t> buffer(54 + size_t((state.range(0) * 3 + 3) & ~3) * size_t(state.range(1)));
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        ssize_t got = read(fd, buffer.data(), buffer.size());
        close(fd);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(state.range(0) * 3 * state.range(1)));
    std::remove(path.c_str());
}

void RowPlacement(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    Host host;
    host.record->imageSize.h = int16_t(width);
    host.record->imageSize.v = int16_t(height);
    DescribeImage(host.record);
    HGLOBAL rowBlock = GlobalAlloc(GMEM_MOVEABLE, DWORD(host.record->rowBytes));
    host.record->data = far_cast<BYTE>(GlobalLock(rowBlock));
    for (LONG i = 0; i < host.record->rowBytes; ++i) host.record->data[i] = BYTE(i * 7);
    const AcquireRecord& record = *host.record;
    // As in a capture, the image's block is the large one freed last, handed
    // out again zeroed, not a new mapping every time.
    qm5::RecycledBlocks recycled;
    for (auto _ : state) {
        qm5host::ImageAssembly image(width, height);
        for (int row = height - 1; row >= 0; --row) {
            host.record->theRect = {int16_t(row), 0, int16_t(row + 1), int16_t(width)};
            if (!image.place(record).empty()) {
                state.SkipWithError("a row was refused");
                break;
            }
        }
        benchmark::DoNotOptimize(image.missing());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(state.range(0) * 3 * state.range(1)));
    GlobalUnlock(rowBlock);
    GlobalFree(rowBlock);
}

}  // namespace

BENCHMARK(ContinueLoop)->Args({768, 576})->Args({4096, 3072})->Unit(benchmark::kMillisecond);
BENCHMARK(ReadWhole)->Args({768, 576})->Args({4096, 3072})->Unit(benchmark::kMillisecond);
BENCHMARK(RowPlacement)->Args({768, 576})->Args({4096, 3072})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
