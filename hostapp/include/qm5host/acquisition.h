// One acquisition, driven as the image editor drives it: the memory offer and
// Prepare, Start, Continue until the module hands over a null data pointer,
// then Finish. Every row is placed by the description fields the module wrote
// for it, each checked against the image and against the block that `data`
// points into, so a malformed description is refused and never read past.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "qm5host/rgb_image.h"
#include "win16/windows.h"

namespace qm5host {

// Where the rows go for a host that keeps no image of its own (the GIMP
// plug-in hands them to GIMP's tiles as they come): `begin` once, with the size
// the module described, before any row, and false when the host cannot take an
// image of that size; then `row` with each row, red, green, blue, as soon as all
// its samples have arrived, in the order the module completes them. Only the
// rows still being filled are held meanwhile, so the host never holds the image
// whole beside its own copy. The outcome then has no image: Done is its success.
struct RowSink {
    std::function<bool(int width, int height)> begin;
    std::function<void(int y, std::span<const uint8_t> rgb)> row;
};

struct AcquisitionOptions {
    DWORD offer = 4 * 1024 * 1024;  // maxData before Prepare
    HWND owner = 0;                 // the host window the module's dialog belongs to
    // Each call of the host's progress procedure, with the module's counts.
    std::function<void(long done, long total)> progress;
    // Asked by the host's abort procedure: true stops the module. Signals are
    // the caller's to turn into it (qm5host's InterruptWatch).
    std::function<bool()> abort;
    std::optional<RowSink> rows;  // none: the outcome holds the image
};

enum class AcquisitionStage { Prepare, Start, Continue, Done };

struct AcquisitionOutcome {
    AcquisitionStage stage = AcquisitionStage::Prepare;  // where the run stopped; Done with an image
    int16_t result = 0;      // the module's answer to the call that stopped it
    std::string refusal;     // why the host refused what the module described, when it did
    bool finishCalled = false;
    long continueCalls = 0;
    std::optional<RgbImage> image;  // only when every sample of the image arrived, and no RowSink took it
};

// Runs the phases through the module's entry point.
AcquisitionOutcome runAcquisition(FARPROC entryPoint, const AcquisitionOptions& options);

}  // namespace qm5host
