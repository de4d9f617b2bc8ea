// The video sources one device offers a SANE client, by label: "default" (the
// driver settings' source, else the test pattern), "pattern", each source line
// of qm5.conf, and with "cameras yes" the capture devices present. Only labels
// reach the client, so neither a path nor a URL with its credentials is shown;
// typed text is a source only where qm5.conf allows free text, and only below
// its folders or of its schemes.
#pragma once

#include <sane/sane.h>

#include <string>
#include <vector>

#include "backend_config.h"
#include "drivers/source_text.h"

namespace qm5sane {

constexpr const char* kDefaultLabel = "default";
constexpr const char* kPatternLabel = "pattern";

// A camera's control the client set, as the driver settings would
// (control.NAME=VALUE).
struct ControlChoice {
    std::string name, value;
};

// What the board's driver is to open, and who named it.
struct SourceChoice {
    std::string text;  // empty: the driver settings' source
    drivers::SourceTrust trust;
    std::vector<ControlChoice> controls;  // over the driver settings' own
};

// Invariant: labels_ and texts_ run in step, and list_ points into labels_, null-ended.
class SourceOffer {
public:
    SourceOffer(const BackendConfig& config, const std::vector<std::string>& cameras);
    SourceOffer(const SourceOffer&) = delete;
    SourceOffer& operator=(const SourceOffer&) = delete;

    // The labels, as SANE's string list.
    const SANE_String_Const* labels() const { return list_.data(); }
    bool freeText() const { return freeText_; }
    // The source of a listed label (one of labels()).
    SourceChoice chosen(const std::string& label) const;
    // Text a client typed, when free text allows it: a file below the folders
    // (its resolved path is what is opened) or a URL of the schemes. Nothing is
    // opened here. False with the reason.
    bool typed(const std::string& text, SourceChoice& choice, std::string& why) const;

private:
    std::vector<std::string> labels_, texts_;
    std::vector<SANE_String_Const> list_;
    drivers::SourceTrust administrator_, client_;
    bool freeText_ = false;
};

}  // namespace qm5sane
