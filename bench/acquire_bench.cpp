// A whole acquisition as `qm5host acquire` runs it, in one process: the module
// loaded, Prepare, Start with the capture dialog over the board's live video
// (OK pressed after 200 virtual ms), one Continue per row, Finish, and the image
// written. Headless runs wait for no wall time, so this is all work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "commands.h"
#include "qm5host/module_loader.h"
#include "win16/automation.h"

namespace {

void Acquire(benchmark::State& state, const char* extension) {
    win16::automation::setMessageBoxEcho(false);
    qm5host::AcquireOptions options;
    options.module = QM5_MODULE_PATH;
    options.output = std::filesystem::temp_directory_path() / ("qm5-acquire-bench-" + std::to_string(getpid()) + extension);
    for (auto _ : state) {
        std::ostringstream out, err;
        if (qm5host::runAcquire(options, out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    std::filesystem::remove(options.output);
}

}  // namespace

BENCHMARK_CAPTURE(Acquire, png, ".png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Acquire, bmp, ".bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
