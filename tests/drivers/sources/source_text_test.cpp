// Every source text read one way: the kind and the parts that the driver, the
// decoder and the SANE backend each take from it.
#include "drivers/source_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using drivers::classifySourceText;
using drivers::clientMayOpen;
using drivers::SourceTextKind;
using drivers::SourceTrust;
namespace fs = std::filesystem;

// Turns a kind into a word, so that a failed comparison prints "File" and not a bare number. A new
// enumerator needs its case here: two kinds that both came out as "?" would compare equal and hide
// a mismatch.
const char* nameOf(SourceTextKind kind) {
    switch (kind) {
    case SourceTextKind::Pattern: return "Pattern";
    case SourceTextKind::File: return "File";
    case SourceTextKind::Url: return "Url";
    case SourceTextKind::CaptureDevice: return "CaptureDevice";
    case SourceTextKind::DeviceNode: return "DeviceNode";
    }
    return "?";
}

// Judges the text alone, so none of the named files, hosts or devices has to exist. Parts that do
// not belong to a kind are expected empty, which also catches a part filled in for the wrong kind.
TEST(SourceText, EachTextHasOneKindWhateverTheFileSystemHolds) {
    struct Case {
        const char* text;
        SourceTextKind kind;
        const char* path;    // File, DeviceNode
        const char* scheme;  // Url
        const char* format;  // CaptureDevice
        const char* name;
    };
    using K = SourceTextKind;
    const Case cases[] = {
        {"", K::Pattern, "", "", "", ""},
        {"pattern", K::Pattern, "", "", "", ""},
        {"PATTERN", K::Pattern, "", "", "", ""},
        {"clip.mkv", K::File, "clip.mkv", "", "", ""},
        {"/srv/clips/a.png", K::File, "/srv/clips/a.png", "", "", ""},
        {"./v4l2:odd name.mkv", K::File, "./v4l2:odd name.mkv", "", "", ""},
        {"/tmp/lavfi:x", K::File, "/tmp/lavfi:x", "", "", ""},
        {"c:clip.mkv", K::File, "c:clip.mkv", "", "", ""},
        {"file:/srv/a.mkv", K::File, "/srv/a.mkv", "", "", ""},
        {"file:clip.mkv", K::File, "clip.mkv", "", "", ""},
        {"file:///srv/a.mkv", K::File, "/srv/a.mkv", "", "", ""},
        {"FILE:/srv/a.mkv", K::File, "/srv/a.mkv", "", "", ""},
        {"file:lavfi:x", K::File, "lavfi:x", "", "", ""},
        {"http://127.0.0.1:8080/a.mkv", K::Url, "", "http", "", ""},
        {"HTTPS://host/a", K::Url, "", "https", "", ""},
        {"rtsp://camera.local/stream", K::Url, "", "rtsp", "", ""},
        {"udp://127.0.0.1:5000", K::Url, "", "udp", "", ""},
        {"crypto+http://host/a", K::Url, "", "crypto+http", "", ""},
        {"v4l2:/dev/video0", K::CaptureDevice, "", "", "v4l2", "/dev/video0"},
        {"x11grab::0", K::CaptureDevice, "", "", "x11grab", ":0"},
        {"lavfi:testsrc2=size=64x48", K::CaptureDevice, "", "", "lavfi", "testsrc2=size=64x48"},
        {"Lavfi:color", K::CaptureDevice, "", "", "lavfi", "color"},
        {"concat:a.mkv|b.mkv", K::CaptureDevice, "", "", "concat", "a.mkv|b.mkv"},
        {"lavfi:movie=http://host/a", K::CaptureDevice, "", "", "lavfi", "movie=http://host/a"},
        {"/dev/video0", K::DeviceNode, "/dev/video0", "", "", ""},
        {"/dev/v4l/by-id/usb-cam-video-index0", K::DeviceNode, "/dev/v4l/by-id/usb-cam-video-index0", "", "", ""},
        {"/dev/sda", K::File, "/dev/sda", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const drivers::SourceText got = classifySourceText(c.text);
        EXPECT_STREQ(nameOf(got.kind), nameOf(c.kind));
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.scheme, c.scheme);
        EXPECT_EQ(got.format, c.format);
        EXPECT_EQ(got.name, c.name);
    }
}

// Gives each test a fresh tree on disk and the trust of a remote client who may use one folder,
// clips, and one scheme, http.
class ClientMayOpen : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the chosen name over the X's in place.
        char pattern[] = "/tmp/qm5-source-text-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Resolved once here, so that the expected paths built from root_ still match if /tmp is
        // itself a link.
        root_ = fs::canonical(pattern);
        fs::create_directories(root_ / "clips" / "deeper");
        fs::create_directories(root_ / "private");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test looks at it.
        std::ofstream(root_ / "clips" / "a.mkv") << "a";
        std::ofstream(root_ / "clips" / "deeper" / "b.mkv") << "b";
        std::ofstream(root_ / "private" / "secret.png") << "s";
        // Lies below clips by name but leads out of it, so it tells a check of the resolved path
        // from a check of the text.
        fs::create_symlink(root_ / "private" / "secret.png", root_ / "clips" / "link.png");
        // Its name begins with the allowed folder's, so a plain comparison of leading characters
        // would wrongly let c.mkv through.
        fs::create_directories(root_ / "clips-too");
        std::ofstream(root_ / "clips-too" / "c.mkv") << "c";
        trust_.namedBy = SourceTrust::NamedBy::RemoteClient;
        trust_.folders = {(root_ / "clips").string()};
        trust_.schemes = {"http"};
    }
    // Removes link.png as a link, without following it.
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
    SourceTrust trust_;
};

TEST_F(ClientMayOpen, FilesOnlyBelowTheFoldersAndUrlsOnlyOfTheSchemes) {
    struct Case {
        std::string text;
        bool allowed;
        std::string opened;  // when allowed
        const char* why;     // in the reason, when refused
    };
    const std::string clips = (root_ / "clips").string();
    // Allowed files come back as resolved paths, without "file:" or "..", while an allowed URL
    // comes back as written, capitals included. The folder itself does not count as below itself,
    // and "crypto+http" is a scheme of its own that "http" does not cover.
    const Case cases[] = {
        {clips + "/a.mkv", true, clips + "/a.mkv", ""},
        {"file:" + clips + "/deeper/b.mkv", true, clips + "/deeper/b.mkv", ""},
        {"file://" + clips + "/a.mkv", true, clips + "/a.mkv", ""},
        {clips + "/../clips/a.mkv", true, clips + "/a.mkv", ""},
        {clips + "/link.png", false, "", "is not below a folder"},
        {clips + "/../private/secret.png", false, "", "is not below a folder"},
        {(root_ / "clips-too" / "c.mkv").string(), false, "", "is not below a folder"},
        {clips, false, "", "is not below a folder"},
        {clips + "/missing.mkv", false, "", "no such file"},
        {"http://127.0.0.1:1/a.mkv", true, "http://127.0.0.1:1/a.mkv", ""},
        {"HTTP://127.0.0.1:1/a.mkv", true, "HTTP://127.0.0.1:1/a.mkv", ""},
        {"https://127.0.0.1:1/a.mkv", false, "", "no scheme https"},
        {"crypto+http://127.0.0.1:1/a", false, "", "no scheme crypto+http"},
        {"lavfi:color", false, "", "offered only by a source line"},
        {"x11grab::0", false, "", "offered only by a source line"},
        {"v4l2:/dev/video0", false, "", "offered only by a source line"},
        {"/dev/video0", false, "", "offered only by a source line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both start anew for each case: "untouched" matches no expected value, so an allowed text
        // whose result was never written fails, and no reason carries over from the case before.
        std::string opened = "untouched", why;
        EXPECT_EQ(clientMayOpen(c.text, trust_, &opened, &why), c.allowed) << why;
        // An allowed text must give exactly the expected string; a refusal only has to contain the
        // phrase, since the rest of the reason may vary.
        if (c.allowed) EXPECT_EQ(opened, c.opened);
        else EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

}  // namespace
