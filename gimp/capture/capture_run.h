// One acquisition or About box of a module for an image editor's plug-in, with
// the capture dialog in a desktop window that a person answers, or pressed OK
// headless for a script. Nothing here knows the editor: its front end hands the
// rows on and shows the outcome.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "qm5host/acquisition.h"

namespace qm5gimp {

enum class DialogShown { Window, Headless };

struct CaptureRequest {
    std::filesystem::path module;
    DialogShown dialog = DialogShown::Headless;
    std::string source;             // any source text the board takes; the settings' own when empty
    std::string device = "vorqm5";  // "vorqm5": the board; "overlay": the generic device alone
    std::function<void(long done, long total)> progress;
};

enum class RunEnd { Done, Cancelled, Failed };

struct RunOutcome {
    RunEnd end = RunEnd::Failed;
    std::string reason;  // with Failed: why, with the module's boxes
};

// The devices set up, the module driven through a whole acquisition, its rows
// to `rows`; the platform's devices and window closed again.
RunOutcome capture(const CaptureRequest& request, const qm5host::RowSink& rows);

// The module's About box, closed by a person in a window or at once headless.
RunOutcome showAbout(const std::filesystem::path& module, DialogShown dialog);

}  // namespace qm5gimp
