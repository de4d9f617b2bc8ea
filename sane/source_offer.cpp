/*
 * Builds the list of labels a client can pick from, and turns a picked label or typed text into
 * the source to open. The route decides the trust that goes with it: a label counts as the
 * administrator's choice, typed text as the remote client's.
 */
#include "source_offer.h"

#include <strings.h>

#include <algorithm>

namespace qm5sane {

using drivers::SourceTrust;

SourceOffer::SourceOffer(const BackendConfig& config, const std::vector<std::string>& cameras)
    : freeText_(config.freeText) {
    auto offer = [this](const std::string& label, const std::string& text) {
        // Case is ignored because option values are matched that way too. The first offer wins, so
        // a configured "Default" cannot replace the built-in one.
        const bool taken = std::any_of(labels_.begin(), labels_.end(), [&](const std::string& other) {
            return strcasecmp(other.c_str(), label.c_str()) == 0;
        });
        if (taken) return;
        labels_.push_back(label);
        texts_.push_back(text);
    };
    offer(kDefaultLabel, "");
    offer(kPatternLabel, "pattern");
    for (const ConfiguredSource& source : config.sources) offer(source.label, source.text);
    if (config.cameras)
        for (const std::string& camera : cameras) offer(camera, camera);
    // Pointers are taken only once labels_ is complete, since growing the vector could move its
    // strings.
    for (const std::string& label : labels_) list_.push_back(label.c_str());
    list_.push_back(nullptr);
    // What a source opens in turn obeys the folders and schemes, whoever named the source.
    administrator_ = {SourceTrust::NamedBy::Administrator, config.folders, config.schemes};
    client_ = {SourceTrust::NamedBy::RemoteClient, config.folders, config.schemes};
}

SourceChoice SourceOffer::chosen(const std::string& label) const {
    for (size_t i = 0; i < labels_.size(); ++i)
        if (labels_[i] == label) return {texts_[i], administrator_, {}};
    // An unlisted label falls back to the test pattern instead of failing.
    return {"pattern", administrator_, {}};
}

bool SourceOffer::typed(const std::string& text, SourceChoice& choice, std::string& why) const {
    if (!freeText_) return why = "qm5.conf allows no free text (free-text yes)", false;
    if (drivers::classifySourceText(text).kind == drivers::SourceTextKind::Pattern) {
        choice = {"pattern", client_, {}};
        return true;
    }
    std::string opened;
    if (!drivers::clientMayOpen(text, client_, &opened, &why)) return false;
    choice = {opened, client_, {}};
    return true;
}

}  // namespace qm5sane
