// Where an installed copy keeps its parts. The folders below the install prefix
// are fixed when building (cmake/InstallLayout.cmake); the prefix is found at run
// time from the folder of the program or library that asks, so that a copy works
// wherever it was installed or unpacked and no path of the build is kept in it.
#pragma once

#include <filesystem>
#include <optional>

namespace qm5host {

struct Installation {
    std::filesystem::path prefix;

    // PREFIX/lib/<multiarch>/qm5capture/plugins: the acquisition modules.
    std::filesystem::path pluginFolder() const;
    // ETC/qm5capture/qm5.ini, the driver settings, where ETC is /etc for the
    // prefix /usr, DIR/etc for a prefix DIR/usr (a package unpacked into DIR) and
    // PREFIX/etc for any other prefix.
    std::filesystem::path settingsFile() const;
    // ETC/sane.d: the SANE backend's own configuration (dll.d/qm5, qm5.conf).
    std::filesystem::path saneConfigFolder() const;
};

// The installation whose programs' folder (PREFIX/bin) is `folder`, or nothing
// when `folder` is not one (the build tree's bin has no plug-ins folder beside it).
std::optional<Installation> installationOfProgramFolder(const std::filesystem::path& folder);

// The installation whose SANE backends' folder (PREFIX/lib/<multiarch>/sane) is
// `folder`, or nothing when it is not one.
std::optional<Installation> installationOfSaneFolder(const std::filesystem::path& folder);

}  // namespace qm5host
