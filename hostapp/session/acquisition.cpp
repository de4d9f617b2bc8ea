#include "qm5host/acquisition.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "qm5/plugin_interface.h"
#include "qm5host/host_session.h"
#include "qm5host/row_placement.h"

namespace qm5host {

namespace {

constexpr int kPlanes = ImageAssembly::kPlanes;
// The host's own image stays well inside what it can hold and encode.
constexpr uint64_t kLargestImageBytes = uint64_t(1) << 30;

std::string checkDescription(const AcquireRecord& r) {
    if (r.imageMode != ACQUIRE_MODE_RGB)
        return "imageMode is " + std::to_string(r.imageMode) + ", but this host takes only 3 (RGB)";
    if (r.depth != 8) return "depth is " + std::to_string(r.depth) + " bits, but this host takes only 8";
    if (r.planes != kPlanes) return "planes is " + std::to_string(r.planes) + ", but an RGB image has 3";
    if (r.imageSize.v <= 0 || r.imageSize.h <= 0)
        return "imageSize is " + std::to_string(r.imageSize.h) + " x " + std::to_string(r.imageSize.v) +
               ", which holds no pixels";
    if (uint64_t(r.imageSize.v) * uint64_t(r.imageSize.h) * kPlanes > kLargestImageBytes)
        return "imageSize " + std::to_string(r.imageSize.h) + " x " + std::to_string(r.imageSize.v) +
               " is larger than this host holds";
    return {};
}

void deliverRows(HostSession& session, const std::optional<RowSink>& sink, AcquisitionOutcome& outcome) {
    const AcquireRecord& r = session.record();
    std::string why = checkDescription(r);
    if (!why.empty()) {
        outcome.refusal = "the image the module described after Start is refused: " + why;
        return;
    }
    outcome.stage = AcquisitionStage::Continue;

    if (sink && !sink->begin(r.imageSize.h, r.imageSize.v)) {
        outcome.refusal = "the host cannot take an image of " + std::to_string(r.imageSize.h) + " x " +
                          std::to_string(r.imageSize.v);
        return;
    }
    ImageAssembly target(r.imageSize.h, r.imageSize.v, sink ? sink->row : ImageAssembly::RowDone{});

    // Enough calls for one sample each; a module that goes on past that never ends.
    const long callLimit = long(target.total()) + 2;
    for (;;) {
        if (outcome.continueCalls >= callLimit) {
            outcome.refusal = "the module went on delivering after " + std::to_string(outcome.continueCalls) +
                              " calls without ending the image";
            return;
        }
        outcome.result = session.call(acquireSelectorContinue);
        ++outcome.continueCalls;
        if (outcome.result != 0) return;
        if (r.data.isNull()) break;
        why = target.place(r);
        if (!why.empty()) {
            outcome.refusal = "the rows of Continue call " + std::to_string(outcome.continueCalls) +
                              " are refused: " + why;
            return;
        }
    }
    if (target.missing() != 0) {
        outcome.refusal = "the module ended the image with " + std::to_string(target.missing()) + " of " +
                          std::to_string(target.total()) + " samples not delivered";
        return;
    }
    outcome.stage = AcquisitionStage::Done;
    if (!sink) outcome.image = target.take();
}

}  // namespace

AcquisitionOutcome runAcquisition(FARPROC entryPoint, const AcquisitionOptions& options) {
    AcquisitionOutcome outcome;
    try {
        SessionCallbacks callbacks;
        callbacks.progress = options.progress;
        callbacks.abort = [&options] { return options.abort && options.abort(); };
        HostSession session(entryPoint, std::move(callbacks), options.owner);
        session.record().maxData = options.offer;

        outcome.stage = AcquisitionStage::Prepare;
        outcome.result = session.call(acquireSelectorPrepare);
        if (outcome.result != 0) return outcome;

        // From here on the module may hold files and memory, and only Finish
        // gives them back: it runs however Start and the rows went, a cancelled
        // Start included, whose empty temporary file Finish deletes.
        outcome.stage = AcquisitionStage::Start;
        outcome.result = session.call(acquireSelectorStart);
        if (outcome.result == 0) {
            try {
                deliverRows(session, options.rows, outcome);
            } catch (const std::bad_alloc&) {
                outcome.refusal = "the host has no memory for the image";
            }
        }
        // Finish always answers 0 once it runs; anything else means the module
        // could not even get at its state (its block would not lock), and only
        // a second call can still give back the files and memory.
        if (session.call(acquireSelectorFinish) != 0) session.call(acquireSelectorFinish);
        outcome.finishCalled = true;
    } catch (const std::runtime_error& error) {
        outcome.refusal = error.what();
    }
    return outcome;
}

}  // namespace qm5host
