// The options of one device, in the order front ends list them, and SANE's
// rules for a value set against its option's constraint.
#pragma once

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <array>
#include <string>

namespace qm5sane {

enum Option {
    OptCount,
    OptModeGroup,
    OptMode,
    OptResolution,
    OptPreview,
    OptGeometryGroup,
    OptTlX,
    OptTlY,
    OptBrX,
    OptBrY,
    OptVideoGroup,
    OptVideoSource,
    OptVideoSourceText,
    OptDevice,
    OptDialog,
    OptTotal
};

constexpr SANE_Int kSourceSize = 4096;
constexpr const char* kColor = SANE_VALUE_SCAN_MODE_COLOR;
constexpr const char* kGray = SANE_VALUE_SCAN_MODE_GRAY;
constexpr SANE_Int kDefaultResolution = 72;

// The descriptors point into the table (the scan area's ranges follow the
// frame's size), so a table stays where it was made.
class OptionTable {
public:
    OptionTable();
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    const SANE_Option_Descriptor& operator[](SANE_Int option) const { return descriptors_[size_t(option)]; }
    // The scan area's corners run from 0 to the frame's width and height.
    void setFrameSize(SANE_Int width, SANE_Int height);
    // A preview takes its frame without the capture dialog, so the dialog's
    // option does not apply meanwhile.
    void setPreview(bool preview);
    // The labels video-source offers (null-ended, kept by the caller), and
    // whether video-source-text is active.
    void offerSources(const SANE_String_Const* labels, bool freeText);

private:
    std::array<SANE_Option_Descriptor, OptTotal> descriptors_{};
    SANE_Range widthRange_{0, 0, 1};
    SANE_Range heightRange_{0, 0, 1};
};

// A number is clamped into its range (and onto its step) or moved to the
// nearest listed value; a text matches a listed one regardless of case, or is
// the beginning of exactly one. `value` becomes what was chosen and `inexact`
// says whether that differs from what was asked. False: no value fits.
bool constrainWord(const SANE_Option_Descriptor& option, SANE_Word& value, bool& inexact);
bool constrainString(const SANE_Option_Descriptor& option, std::string& value, bool& inexact);

}  // namespace qm5sane
