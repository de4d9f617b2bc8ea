// What one handle has learnt of its sources' frame sizes. Front ends set
// options by the dozen (simple-scan sets them all again before each scan), and
// opening a clip to learn its size costs tens of milliseconds; a source
// already looked at through the same device is not opened again. The scan's
// own frame corrects what is kept here.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "frame_shape.h"
#include "source_offer.h"

namespace qm5sane {

// Invariant: at most kMostKept sizes, each of a source that gave a frame size.
class ProbedSizes {
public:
    std::optional<FrameSize> find(const SourceChoice& source, const std::string& device) const {
        auto it = sizes_.find(keyOf(source, device));
        if (it == sizes_.end()) return std::nullopt;
        return it->second;
    }
    void remember(const SourceChoice& source, const std::string& device, FrameSize size) {
        // A client that types source after source must not grow the table without end.
        if (sizes_.size() >= kMostKept) sizes_.clear();
        sizes_[keyOf(source, device)] = size;
    }

private:
    static constexpr size_t kMostKept = 32;
    using Key = std::tuple<std::string, drivers::SourceTrust::NamedBy, std::string>;
    static Key keyOf(const SourceChoice& source, const std::string& device) {
        return {source.text, source.trust.namedBy, device};
    }

    std::map<Key, FrameSize> sizes_;
};

}  // namespace qm5sane
