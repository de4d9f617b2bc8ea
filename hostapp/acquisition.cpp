#include "qm5host/acquisition.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "qm5/plugin_interface.h"
#include "qm5host/host_session.h"
#include "win16/faults.h"

namespace qm5host {

namespace {

constexpr int kPlanes = 3;
// The host's own image stays well inside what it can hold and encode.
constexpr uint64_t kLargestImageBytes = uint64_t(1) << 30;

// The image as it fills, with a mark for every sample that has arrived: an
// image is only complete when the module has delivered each of them.
struct ImageUnderConstruction {
    RgbImage image;
    std::vector<bool> received;
    uint64_t missing = 0;
};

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

// The bytes that `data` may be read from: those of its global block from the
// pointer's offset on. 0 when it points into no live block.
uint64_t bytesBehind(FarPtr<BYTE> data) {
    DWORD handle = GlobalHandle(data.selector());
    if (!handle) return 0;
    DWORD size = GlobalSize(LOWORD(handle));
    return data.offset() < size ? size - data.offset() : 0;
}

// Plane p of loPlane..hiPlane is the module's; its sample of a pixel lies
// (p - loPlane) * planeBytes on from the pixel's first byte and is the host's
// plane planeMap[p]. So the module's blue, green, red bytes with planeMap 2, 1, 0
// become red, green, blue.
std::string placeDelivery(const AcquireRecord& r, ImageUnderConstruction& target) {
    RgbImage& image = target.image;
    const HostRect& rect = r.theRect;
    auto rectText = [&] {
        return "theRect (top " + std::to_string(rect.top) + ", left " + std::to_string(rect.left) + ", bottom " +
               std::to_string(rect.bottom) + ", right " + std::to_string(rect.right) + ")";
    };
    if (rect.top < 0 || rect.left < 0 || rect.bottom > image.height || rect.right > image.width)
        return rectText() + " reaches outside the " + std::to_string(image.width) + " x " +
               std::to_string(image.height) + " image";
    if (rect.top >= rect.bottom || rect.left >= rect.right)
        return rectText() + " is empty, but data is not null";
    if (r.loPlane > r.hiPlane || r.hiPlane >= kPlanes)
        return "planes " + std::to_string(r.loPlane) + " to " + std::to_string(r.hiPlane) +
               " are not within the image's planes 0 to 2";
    bool mapped[kPlanes] = {};
    for (int p = r.loPlane; p <= r.hiPlane; ++p) {
        WORD to = r.planeMap[p];
        if (to >= kPlanes) return "planeMap[" + std::to_string(p) + "] is " + std::to_string(to) + ", not a plane";
        if (mapped[to]) return "planeMap sends two planes to plane " + std::to_string(to);
        mapped[to] = true;
    }
    const int rows = rect.bottom - rect.top;
    const int cols = rect.right - rect.left;
    const int samples = r.hiPlane - r.loPlane + 1;
    if (r.colBytes == 0 && cols > 1) return "colBytes is 0, so every pixel of a row would be the same";
    if (r.rowBytes <= 0 && rows > 1) return "rowBytes is " + std::to_string(r.rowBytes) + ", not a row step";
    if (r.planeBytes <= 0 && samples > 1)
        return "planeBytes is " + std::to_string(r.planeBytes) + ", not a step from one sample to the next";

    const uint64_t extent = uint64_t(rows - 1) * uint64_t(rows > 1 ? r.rowBytes : 0) +
                            uint64_t(cols - 1) * r.colBytes +
                            uint64_t(samples - 1) * uint64_t(samples > 1 ? r.planeBytes : 0) + 1;
    if (r.data.isNull()) return "data is null";
    const uint64_t available = bytesBehind(r.data);
    if (available == 0) return "data points into no memory block";
    if (extent > available)
        return "the description reaches " + std::to_string(extent) + " bytes from data, but its block holds only " +
               std::to_string(available) + " bytes from there";

    const BYTE* bytes = nullptr;
    try {
        win16::FaultTrap trap;
        bytes = static_cast<const BYTE*>(Win16ResolveFarPointer(r.data.value(), 0, DWORD(extent)));
    } catch (const win16::GeneralProtectionFault& fault) {
        return "data cannot be read: " + fault.fault.what;
    }

    for (int row = 0; row < rows; ++row) {
        const BYTE* rowStart = bytes + size_t(row) * size_t(rows > 1 ? r.rowBytes : 0);
        const size_t y = size_t(rect.top + row);
        for (int col = 0; col < cols; ++col) {
            const BYTE* pixel = rowStart + size_t(col) * r.colBytes;
            const size_t x = size_t(rect.left + col);
            for (int s = 0; s < samples; ++s) {
                const size_t index = (y * size_t(image.width) + x) * kPlanes + r.planeMap[r.loPlane + s];
                image.pixels[index] = pixel[size_t(s) * size_t(samples > 1 ? r.planeBytes : 0)];
                if (!target.received[index]) {
                    target.received[index] = true;
                    --target.missing;
                }
            }
        }
    }
    return {};
}

void deliverRows(HostSession& session, AcquisitionOutcome& outcome) {
    const AcquireRecord& r = session.record();
    std::string why = checkDescription(r);
    if (!why.empty()) {
        outcome.refusal = "the image the module described after Start is refused: " + why;
        return;
    }
    outcome.stage = AcquisitionStage::Continue;

    ImageUnderConstruction target;
    target.image.width = r.imageSize.h;
    target.image.height = r.imageSize.v;
    target.missing = uint64_t(target.image.width) * uint64_t(target.image.height) * kPlanes;
    target.image.pixels.assign(size_t(target.missing), 0);
    target.received.assign(size_t(target.missing), false);

    // Enough calls for one sample each; a module that goes on past that never ends.
    const long callLimit = long(target.missing) + 2;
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
        why = placeDelivery(r, target);
        if (!why.empty()) {
            outcome.refusal = "the rows of Continue call " + std::to_string(outcome.continueCalls) +
                              " are refused: " + why;
            return;
        }
    }
    if (target.missing != 0) {
        outcome.refusal = "the module ended the image with " + std::to_string(target.missing) + " of " +
                          std::to_string(target.received.size()) + " samples not delivered";
        return;
    }
    outcome.stage = AcquisitionStage::Done;
    outcome.image = std::move(target.image);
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
                deliverRows(session, outcome);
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
