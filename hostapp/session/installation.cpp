#include "qm5host/installation.h"

namespace qm5host {

namespace fs = std::filesystem;

namespace {

// The prefix that `folder` lies at `below` from, when its last components are those of `below`.
std::optional<fs::path> prefixOf(const fs::path& folder, const fs::path& below) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder, ec);
    if (ec) return std::nullopt;
    fs::path prefix = canonical;
    for (auto part = below.end(); part != below.begin();) {
        --part;
        if (prefix.filename() != *part) return std::nullopt;
        prefix = prefix.parent_path();
    }
    return prefix;
}

// Found from a folder of the layout, an installation is one only when its modules are there.
std::optional<Installation> installationAt(const std::optional<fs::path>& prefix) {
    if (!prefix) return std::nullopt;
    Installation installation{*prefix};
    std::error_code ec;
    if (!fs::is_directory(installation.pluginFolder(), ec)) return std::nullopt;
    return installation;
}

}  // namespace

fs::path Installation::pluginFolder() const { return prefix / QM5_INSTALL_PLUGIN_DIR; }

namespace {

fs::path etcOf(const fs::path& prefix) {
    return prefix.filename() == "usr" ? prefix.parent_path() / "etc" : prefix / "etc";
}

}  // namespace

fs::path Installation::settingsFile() const { return etcOf(prefix) / "qm5capture" / "qm5.ini"; }

fs::path Installation::saneConfigFolder() const { return etcOf(prefix) / "sane.d"; }

std::optional<Installation> installationOfProgramFolder(const fs::path& folder) {
    return installationAt(prefixOf(folder, QM5_INSTALL_BINDIR));
}

std::optional<Installation> installationOfSaneFolder(const fs::path& folder) {
    return installationAt(prefixOf(folder, QM5_INSTALL_SANE_DIR));
}

}  // namespace qm5host
