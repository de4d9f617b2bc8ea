// The GIMP 2.10 front end: each acquisition module found becomes a procedure
// under File > Create > Acquire, labelled with the module's own menu title, and
// an About procedure under Help. Everything but libgimp's calls lies in
// capture/, for a front end of another GIMP to share.
#include <exception>
#include <string>
#include <vector>

#include <libgimp/gimp.h>

#include "../capture/capture_run.h"
#include "../capture/offered_modules.h"
#include "new_image.h"

namespace {

using namespace qm5gimp;

constexpr const char* kAcquireMenu = "<Image>/File/Create/Acquire";
constexpr const char* kAboutMenu = "<Image>/Help";
constexpr const char* kAuthor = "QM5 Capture";
constexpr const char* kDate = "2027";

// The order is a contract with acquire and run, which read run-mode at index 0, source at 1 and
// mci-device at 2.
const GimpParamDef kAcquireParams[] = {
    {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
     const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }")},
    {GIMP_PDB_STRING, const_cast<gchar*>("source"),
     const_cast<gchar*>("What the board shows: an image, a video file, a stream's URL or FORMAT:NAME of a capture "
                        "device; empty for the settings' source")},
    {GIMP_PDB_STRING, const_cast<gchar*>("mci-device"),
     const_cast<gchar*>("\"vorqm5\" for the board (empty: the same), \"overlay\" for the generic overlay device "
                        "alone")},
};
const GimpParamDef kAcquireReturns[] = {
    {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("The captured frame")},
};
const GimpParamDef kAboutParams[] = {kAcquireParams[0]};

// Registers the names that moduleOfProcedure later resolves in run, so both sides must build them
// through the same two methods.
void installProcedures() {
    for (const OfferedModule& module : findModules()) {
        const std::string acquire = module.acquireProcedure();
        const std::string blurb = "Capture a frame with " + module.plainTitle();
        gimp_install_procedure(acquire.c_str(), blurb.c_str(),
                               "Runs the module's capture dialog (in a window when interactive, pressed OK "
                               "otherwise) and returns the frame as a new RGB image.",
                               kAuthor, kAuthor, kDate, module.title.c_str(), "", GIMP_PLUGIN,
                               G_N_ELEMENTS(kAcquireParams), G_N_ELEMENTS(kAcquireReturns), kAcquireParams,
                               kAcquireReturns);
        // The procedure must be installed first. Its label was given there, so only the menu's
        // path is passed here.
        gimp_plugin_menu_register(acquire.c_str(), kAcquireMenu);

        const std::string about = module.aboutProcedure();
        const std::string aboutLabel = "About " + module.plainTitle() + "...";
        const std::string aboutBlurb = "Show the About box of " + module.plainTitle();
        gimp_install_procedure(about.c_str(), aboutBlurb.c_str(), aboutBlurb.c_str(), kAuthor, kAuthor, kDate,
                               aboutLabel.c_str(), "", GIMP_PLUGIN, G_N_ELEMENTS(kAboutParams), 0, kAboutParams,
                               nullptr);
        gimp_plugin_menu_register(about.c_str(), kAboutMenu);
    }
}

// An exception must not pass through libgimp's C frames, so it ends here as a line on standard
// error.
void query() {
    try {
        installProcedures();
    } catch (const std::exception& error) {
        g_printerr("qm5capture: no procedures: %s\n", error.what());
    }
}

// The values handed back to GIMP stay valid until the next call of run.
struct Answer {
    // The status is in the first value; the second holds the image or the error text when there is
    // one.
    GimpParam values[2];
    std::string message;

    void status(GimpPDBStatusType status) {
        values[0].type = GIMP_PDB_STATUS;
        values[0].data.d_status = status;
    }
    // How many of the values are valid: 1 for a bare status, 2 with an image or a message.
    gint count = 1;
    void fail(GimpPDBStatusType why, std::string text) {
        status(why);
        message = std::move(text);
        // GIMP 2.10 takes a string after the status as the error message.
        values[1].type = GIMP_PDB_STRING;
        // Points into `message`, which therefore has to live as long as the values do.
        values[1].data.d_string = const_cast<gchar*>(message.c_str());
        count = 2;
    }
    void image(gint32 image) {
        status(GIMP_PDB_SUCCESS);
        values[1].type = GIMP_PDB_IMAGE;
        values[1].data.d_image = image;
        count = 2;
    }
};
// Static because run hands GIMP a pointer into it that is read after run has returned.
Answer answer;

// A missing, null or differently typed argument reads as empty. The index is checked first, so
// nothing past nparams is touched.
const char* stringParam(gint nparams, const GimpParam* param, int index) {
    if (index >= nparams || param[index].type != GIMP_PDB_STRING || !param[index].data.d_string) return "";
    return param[index].data.d_string;
}

// Runs one capture into a new GIMP image and leaves the result in `answer`. Rows go straight from
// the module to the image through the sink, so by the time capture returns there is only the
// outcome to sort out.
void acquire(const OfferedModule& module, GimpRunMode mode, gint nparams, const GimpParam* param) {
    // Only a script must pass all three arguments. An interactive call with run-mode alone goes on
    // with an empty source and the default device.
    if (mode == GIMP_RUN_NONINTERACTIVE && nparams != G_N_ELEMENTS(kAcquireParams)) {
        answer.fail(GIMP_PDB_CALLING_ERROR, "takes run-mode, source and mci-device");
        return;
    }
    CaptureRequest request;
    request.module = module.file;
    // Every mode but the non-interactive one opens the window, running with the last values
    // included.
    request.dialog = mode == GIMP_RUN_NONINTERACTIVE ? DialogShown::Headless : DialogShown::Window;
    request.source = stringParam(nparams, param, 1);
    // An empty argument leaves the request's default, "vorqm5".
    if (const char* device = stringParam(nparams, param, 2); *device) request.device = device;
    // Each update is a message to GIMP; the module counts every row, and the
    // bar shows no more than hundredths.
    bool progressShown = false;
    // No real percentage is -1, so the first report gets through even at 0.
    long shownPercent = -1;
    // The bar is opened by the first report, so a capture that ends before reporting anything
    // shows none.
    request.progress = [&](long done, long total) {
        if (!progressShown) gimp_progress_init(("Capturing with " + module.plainTitle()).c_str());
        progressShown = true;
        // Truncated to whole hundredths: with 480 rows, row 4 gives 0 and row 5 gives 1, so
        // counting all 480 sends at most 101 updates. A total of zero counts as 0 percent.
        const long percent = total > 0 ? long(100.0 * double(done) / double(total)) : 0;
        if (percent == shownPercent) return;
        shownPercent = percent;
        gimp_progress_update(percent / 100.0);
    };

    NewImage::prepare();
    // Declared before the sink, whose callbacks refer to it. Until keep() is called its destructor
    // deletes the GIMP image, which covers the cancelled and failed returns below as well as an
    // exception.
    NewImage image(module.plainTitle());
    qm5host::RowSink rows;
    rows.begin = [&image](int width, int height) { return image.begin(width, height); };
    rows.row = [&image](int y, std::span<const uint8_t> rgb) { image.row(y, rgb); };
    const RunOutcome outcome = capture(request, rows);
    switch (outcome.end) {
    case RunEnd::Cancelled: answer.status(GIMP_PDB_CANCEL); return;
    case RunEnd::Failed: answer.fail(GIMP_PDB_EXECUTION_ERROR, outcome.reason); return;
    case RunEnd::Done: break;
    }
    // Fills the bar even if the last report fell short of the total.
    if (progressShown) gimp_progress_update(1.0);
    // keep() comes before the display and the answer: it sends the last tiles to GIMP, turns undo
    // back on and gives up ownership, so the destructor no longer deletes the image.
    const gint32 kept = image.keep();
    // A script gets only the image's id and decides itself whether to display it.
    if (mode != GIMP_RUN_NONINTERACTIVE) gimp_display_new(kept);
    answer.image(kept);
}

// Finds the module behind the procedure name and shows its About box or captures with it.
// Whichever way it ends, the return values point at `answer`.
void run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturn_vals, GimpParam** return_vals) {
    // An earlier call may have left two values, so the answer starts again as a bare success.
    answer.count = 1;
    answer.status(GIMP_PDB_SUCCESS);
    try {
        // A call without arguments counts as non-interactive, so it opens no window.
        const GimpRunMode mode = nparams > 0 ? GimpRunMode(param[0].data.d_int32) : GIMP_RUN_NONINTERACTIVE;
        bool about = false;
        const auto module = moduleOfProcedure(name, about);
        if (!module) {
            answer.fail(GIMP_PDB_CALLING_ERROR, std::string("no acquisition module answers to ") + name);
        } else if (about) {
            const RunOutcome outcome =
                showAbout(module->file, mode == GIMP_RUN_NONINTERACTIVE ? DialogShown::Headless : DialogShown::Window);
            // Only a failure changes the answer; a cancelled About box still reports the success
            // set at the start.
            if (outcome.end == RunEnd::Failed) answer.fail(GIMP_PDB_EXECUTION_ERROR, outcome.reason);
        } else {
            acquire(*module, mode, nparams, param);
        }
    } catch (const std::exception& error) {
        // Replaces whatever status was set before. A half-filled image has already been deleted as
        // the stack unwound.
        answer.fail(GIMP_PDB_EXECUTION_ERROR, error.what());
    }
    *nreturn_vals = answer.count;
    *return_vals = answer.values;
}

// The two null entries are the init and quit callbacks, which are optional.
const GimpPlugInInfo kPlugInInfo = {nullptr, nullptr, query, run};

}  // namespace

// gimp_main reads the arguments GIMP starts the program with and calls query or run accordingly.
int main(int argc, char* argv[]) { return gimp_main(&kPlugInInfo, argc, argv); }
