// qm5.conf as SANE backends write their configuration: each line taken or left
// out with a reason, and the folders it is looked for in.
#include "backend_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qm5sane::BackendConfig;
using qm5sane::readBackendConfig;

TEST(BackendConfig, TakesEachLineOrSaysWhyItIsLeftOut) {
    const std::string here = fs::canonical(fs::temp_directory_path()).string();
    std::istringstream in("# a comment\n"
                          "\n"
                          "source \"Front door\" rtsp://user:secret@camera.local/stream   # offered as Front door\n"
                          "source Desk /dev/v4l/by-id/usb-cam-video-index0\n"
                          "source \"Anchor\" http://host/a#b\n"
                          "  cameras   yes  \n"
                          "free-text yes\n"
                          "folder " + here + "\n"
                          "scheme HTTP\n"
                          "source \"Unclosed /srv/a.mkv\n"       // 10
                          "source \"default\" /srv/a.mkv\n"
                          "source \"front DOOR\" /srv/b.mkv\n"
                          "source \"Empty\"\n"
                          "cameras maybe\n"
                          "folder relative/clips\n"
                          "folder /qm5/no/such/folder\n"
                          "scheme file\n"
                          "scheme 9p\n"
                          "listen 0.0.0.0\n"
                          "dialog window\n"
                          "dialog wait\n");
    std::vector<std::string> complaints;
    const BackendConfig config = readBackendConfig(in, [&](const std::string& c) { complaints.push_back(c); });
    ASSERT_EQ(config.sources.size(), 3u);
    EXPECT_EQ(config.sources[0].label, "Front door");
    EXPECT_EQ(config.sources[0].text, "rtsp://user:secret@camera.local/stream");
    EXPECT_EQ(config.sources[1].label, "Desk");
    EXPECT_EQ(config.sources[1].text, "/dev/v4l/by-id/usb-cam-video-index0");
    EXPECT_EQ(config.sources[2].text, "http://host/a#b");
    EXPECT_TRUE(config.cameras);
    EXPECT_TRUE(config.freeText);
    EXPECT_EQ(config.folders, std::vector<std::string>{here});
    EXPECT_EQ(config.schemes, std::vector<std::string>{"http"});
    EXPECT_EQ(config.dialog, "window");
    const char* expected[] = {
        "line 10: a quote is not closed",
        "line 11: \"default\" is the backend's own label",
        "line 12: the label \"front DOOR\" came before",
        "line 13: the source of \"Empty\" is missing",
        "line 14: \"maybe\" is neither yes nor no",
        "line 15: a folder is named by its absolute path",
        "line 16: there is no folder /qm5/no/such/folder",
        "line 17: files are allowed by folder lines, not by a scheme",
        "line 18: \"9p\" is not a URL scheme",
        "line 19: there is no setting \"listen\"",
        "line 21: \"wait\" is neither press-ok, press-cancel nor window",
    };
    ASSERT_EQ(complaints.size(), std::size(expected));
    for (size_t i = 0; i < complaints.size(); ++i) EXPECT_EQ(complaints[i].rfind(expected[i], 0), 0u) << complaints[i];
}

TEST(BackendConfig, NothingSaidOffersNothingMore) {
    std::istringstream in("");
    const BackendConfig config = readBackendConfig(in, [](const std::string&) {});
    EXPECT_TRUE(config.sources.empty());
    EXPECT_FALSE(config.cameras);
    EXPECT_FALSE(config.freeText);
    EXPECT_EQ(config.dialog, "press-ok");
}

// As libsane reads SANE_CONFIG_DIR: a trailing colon adds the usual folders.
TEST(BackendConfig, IsLookedForWhereSaneConfigDirSays) {
    struct Case {
        const char* value;  // null: unset
        std::vector<fs::path> folders;
    };
    const Case cases[] = {
        {nullptr, {"/etc/sane.d"}},
        {"/a", {"/a"}},
        {"/a:/b", {"/a", "/b"}},
        {"/a::/b:", {"/a", "/b", "/etc/sane.d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value) ::setenv("SANE_CONFIG_DIR", c.value, 1);
        else ::unsetenv("SANE_CONFIG_DIR");
        EXPECT_EQ(qm5sane::configFolders(), c.folders);
    }
    ::unsetenv("SANE_CONFIG_DIR");
}

}  // namespace
