// One acquisition, driven as the image editor drives it: the memory offer and
// Prepare, Start, Continue until the module hands over a null data pointer,
// then Finish. Every row is placed by the description fields the module wrote
// for it, each checked against the image and against the block that `data`
// points into, so a malformed description is refused and never read past.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "qm5host/rgb_image.h"
#include "win16/windows.h"

namespace qm5host {

struct AcquisitionOptions {
    DWORD offer = 4 * 1024 * 1024;  // maxData before Prepare
    HWND owner = 0;                 // the host window the module's dialog belongs to
    // Each call of the host's progress procedure, with the module's counts.
    std::function<void(long done, long total)> progress;
    // Asked by the host's abort procedure: true stops the module. Signals are
    // the caller's to turn into it (qm5host's InterruptWatch).
    std::function<bool()> abort;
};

enum class AcquisitionStage { Prepare, Start, Continue, Done };

struct AcquisitionOutcome {
    AcquisitionStage stage = AcquisitionStage::Prepare;  // where the run stopped; Done with an image
    int16_t result = 0;      // the module's answer to the call that stopped it
    std::string refusal;     // why the host refused what the module described, when it did
    bool finishCalled = false;
    long continueCalls = 0;
    std::optional<RgbImage> image;  // only when every sample of the image arrived
};

// Runs the phases through the module's entry point.
AcquisitionOutcome runAcquisition(FARPROC entryPoint, const AcquisitionOptions& options);

}  // namespace qm5host
