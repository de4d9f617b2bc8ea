// The acquisition modules a GIMP front end offers, each under procedure names
// of its own. Apart from libgimp, so that a front end for another GIMP uses it
// as it is.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm5gimp {

struct OfferedModule {
    std::string name;   // the module file's stem, "QM5Capt"
    std::string title;  // its Acquire menu title, "QM5 Capture..."
    std::filesystem::path file;

    // GIMP's procedure names allow lower-case letters, digits and dashes:
    // "plug-in-qm5capture-qm5capt" acquires, "...-about" shows the About box.
    std::string acquireProcedure() const;
    std::string aboutProcedure() const;
    // The title without the dots a menu item that opens a dialog ends in.
    std::string plainTitle() const;
};

// The modules beside the platform library (the build tree's bin/), in the
// plug-ins folder of the installation this program belongs to, and in the
// folders of QM5_PLUGINS (colon-separated); the first of each name.
std::vector<OfferedModule> findModules();

// The module whose acquire or About procedure `procedure` is.
std::optional<OfferedModule> moduleOfProcedure(const std::string& procedure, bool& about);

// The driver settings: the file QM5_SETTINGS names, else the installation's
// qm5.ini where it is there; empty when neither. `installed` says which.
std::filesystem::path settingsFile(bool& installed);

}  // namespace qm5gimp
