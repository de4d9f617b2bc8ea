// qm5.conf, the backend's own configuration, found as every SANE backend finds
// its own: in the folders of SANE_CONFIG_DIR (colon-separated; a trailing colon
// adds the usual ones), else in the sane.d of the backend's installation and
// /etc/sane.d. It says what a SANE client may choose as the video source: a
// client, remote through saned, is a stranger to the board's machine, so it
// picks among labels the administrator wrote, never a path or URL of its own
// unless free text is allowed, and then only below the folders and of the
// schemes named here.
//
//     source "Front door" rtsp://camera.local/stream   # offered as "Front door"
//     cameras yes        # also the V4L2 capture devices present (default no)
//     free-text yes      # a client may type a source (default no)
//     folder /srv/clips  # with free text: files only below these folders
//     scheme http        # with free text: URLs only of these schemes
//     dialog window      # how the capture dialog ends, for front ends that show
//                        # no backend's own options (simple-scan): press-ok (default),
//                        # press-cancel or window
#pragma once

#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace qm5sane {

struct ConfiguredSource {
    std::string label;  // what a client sees and chooses
    std::string text;   // what the board's driver opens; never shown to a client
};

struct BackendConfig {
    std::vector<ConfiguredSource> sources;
    bool cameras = false;
    bool freeText = false;
    std::vector<std::string> folders;  // absolute, links resolved; missing ones left out
    std::vector<std::string> schemes;  // lower case
    std::string dialog = "press-ok";   // the dialog option's value on a new handle
};

// The folders looked in for qm5.conf, in order.
std::vector<std::filesystem::path> configFolders();

// The lines of a qm5.conf; each line it cannot take is left out and told to
// `complain` with its number and why.
BackendConfig readBackendConfig(std::istream& in, const std::function<void(const std::string&)>& complain);

// The first qm5.conf of configFolders(); without one, the defaults: the
// settings' source and the test pattern, nothing else.
BackendConfig loadBackendConfig();

}  // namespace qm5sane
