// Feeds arbitrary bytes to the module as the bitmap the driver saved: the
// checks of Start, Continue until the image ends, then Finish. Nothing may read
// outside its buffers, leak a file or a block, or loop without end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "acquire/captured_bitmap.h"
#include "acquire/phases.h"
#include "host/module_data.h"
#include "qm5/plugin_interface.h"
#include "win16/testing.h"

namespace {

WORD neverAbort() { return 0; }
void ignoreProgress(LONG, LONG) {}

struct Host {
    HGLOBAL recordBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(AcquireRecord));
    FarPtr<AcquireRecord> record = far_cast<AcquireRecord>(GlobalLock(recordBlock));
    FARPROC abortProc = MakeProcInstance(neverAbort, 0);
    FARPROC progressProc = MakeProcInstance(ignoreProgress, 0);
    std::string path = "/tmp/qm5-fuzz-" + std::to_string(getpid()) + ".BMP";

    Host() {
        win16::automation::setMessageBoxEcho(false);
        record->abortProc = HostAbortProc::fromProc(abortProc);
        record->progressProc = HostProgressProc::fromProc(progressProc);
    }
};

}  // namespace

// fontconfig keeps its caches until the process ends; the refusals' message
// boxes draw text, so its first allocations would read as leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Host host;
    FILE* file = std::fopen(host.path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    win16::testing::clearMessageBoxes();
    moduleData.hostBlock = host.record;
    moduleData.persistent = PersistentBlock{};
    std::snprintf(moduleData.persistent.tempFileName, sizeof moduleData.persistent.tempFileName, "%s",
                  host.path.c_str());
    OpenCapturedBitmap();
    if (moduleData.pendingResult == 0) {
        // One call per row and one to end the image; more means a runaway loop.
        long limit = long(host.record->imageSize.v) + 2;
        for (long call = 0; call < limit; ++call) {
            Continue();
            if (moduleData.pendingResult != 0 || !host.record->data) break;
        }
    }
    Finish();
    if (win16::testing::openFiles() != 0) std::abort();
    return 0;
}
